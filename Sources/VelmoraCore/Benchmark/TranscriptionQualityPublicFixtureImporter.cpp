/*
 * Writes a fixture suite from an import plan, one recording at a time: derive the file stem, check
 * the fields, encode the manifest, then write the transcript and the manifest. The stem ties the
 * output together, since both file names, the manifest's reference path and the suite entry are
 * built from it. The suite file comes last and lists only recordings whose files were written. A
 * failure part way leaves the folders and the files of earlier recordings in place, without a
 * suite file from this run.
 */
#include "TranscriptionQualityPublicFixtureImporter.h"

#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkJson.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityFixtureManifest.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityPublicFixtureImportError.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace velmora::TranscriptionQualityPublicFixtureImporter {

namespace {

namespace Json = TranscriptionQualityBenchmarkJson;
using Path = std::filesystem::path;
using ImportError = TranscriptionQualityPublicFixtureImportError;

bool isAllowedInStem(char32_t scalar) {
    return UnicodeTextSupport::isLetter(scalar) || UnicodeTextSupport::isMark(scalar) ||
           UnicodeTextSupport::isNumber(scalar) || scalar == U'-' || scalar == U'_' ||
           scalar == U'.';
}

// Strips whitespace from the two ends only. The start < end tests stop both scans on blank text,
// where start meets end and the slice is empty; callers use that to detect blank fields.
QString trimmedOfWhitespace(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && UnicodeTextSupport::isWhitespaceUnit(text[start])) {
        ++start;
    }
    while (end > start && UnicodeTextSupport::isWhitespaceUnit(text[end - 1])) {
        --end;
    }
    return text.sliced(start, end - start);
}

// Manifests live in the "fixtures" folder while plan paths are relative to the output folder, so a
// relative path has to climb one level: "audio/a.wav" becomes "../audio/a.wav". A path starting
// with "/" is kept as it is after trimming.
QString manifestAudioPath(const QString& audioPath, const QString& fixtureID) {
    const QString trimmed = trimmedOfWhitespace(audioPath);
    if (trimmed.isEmpty()) {
        throw ImportError::emptyAudioPath(fixtureID);
    }
    return trimmed.startsWith(u'/') ? trimmed : QStringLiteral("../") + trimmed;
}

// An explicit list wins and is returned untouched, in its own order. Otherwise the recordings'
// roles are merged without repeats and sorted, so the order of the recordings does not decide the
// order of the roles: "b", "a" from one and "a" from another give "a", "b".
QStringList resolvedRequiredRoles(const TranscriptionQualityPublicFixtureImportPlan& plan) {
    if (!plan.requiredBenchmarkRoles.isEmpty()) {
        return plan.requiredBenchmarkRoles;
    }
    QStringList roles;
    for (const TranscriptionQualityPublicFixtureImportRecord& fixture : plan.fixtures) {
        for (const QString& role : fixture.source.benchmarkRoles) {
            if (!roles.contains(role)) {
                roles.append(role);
            }
        }
    }
    std::sort(roles.begin(), roles.end(), [](const QString& a, const QString& b) {
        return UnicodeTextSupport::compareCanonically(a, b) < 0;
    });
    return roles;
}

TranscriptionQualityFixtureManifest
manifestFor(const TranscriptionQualityPublicFixtureImportRecord& fixture, const QString& audioPath,
            const QString& stem) {
    TranscriptionQualityFixtureManifest manifest;
    manifest.id = fixture.id;
    manifest.audioPath = audioPath;
    // Must match the name and folder importFixtures uses for the transcript, seen from the
    // "fixtures" folder.
    manifest.referencePath =
        QStringLiteral("../references/") + stem + QStringLiteral(".official.txt");
    manifest.durationSeconds = fixture.durationSeconds;
    manifest.tags = fixture.tags;
    manifest.language = fixture.language;
    manifest.domainTerms = fixture.domainTerms;
    manifest.requiredAnchors = fixture.requiredAnchors;
    manifest.forbiddenAnchors = fixture.forbiddenAnchors;
    manifest.knownHazards = fixture.knownHazards;
    manifest.source = fixture.source;
    return manifest;
}

// The name has to be a single path component. Sanitized stems contain no "/", so the result stays
// directly inside the folder.
Path childPath(const Path& folder, const QString& name) {
    return folder / name.toStdString();
}

} // namespace

QString sanitizedFileStem(const QString& id) {
    QString stem;
    stem.reserve(id.size());
    for (qsizetype index = 0; index < id.size(); ++index) {
        const QChar unit = id[index];
        char32_t scalar = unit.unicode();
        qsizetype length = 1;
        // A character outside the basic plane takes two UTF-16 units. Both are read as one scalar,
        // so that it is kept whole or replaced by a single hyphen.
        if (unit.isHighSurrogate() && index + 1 < id.size() && id[index + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(unit, id[index + 1]);
            length = 2;
        }
        if (isAllowedInStem(scalar)) {
            stem.append(id.sliced(index, length));
        } else if (!stem.endsWith(u'-')) {
            // Appending a hyphen only after a non-hyphen collapses every run
            // of hyphens, written or produced, as it forms.
            stem.append(u'-');
        }
        index += length - 1;
    }
    // Collapse runs of hyphens that came from the id itself.
    while (stem.contains(QStringLiteral("--"))) {
        // One pass only halves a long run, hence the loop: "----" becomes "--", then "-". Runs
        // arise when a written hyphen follows a produced one, as in "a -b".
        stem.replace(QStringLiteral("--"), QStringLiteral("-"));
    }
    qsizetype start = 0;
    qsizetype end = stem.size();
    auto isTrimmed = [](QChar character) {
        return character == u'-' || character == u'.';
    };
    while (start < end && isTrimmed(stem[start])) {
        ++start;
    }
    while (end > start && isTrimmed(stem[end - 1])) {
        --end;
    }
    stem = stem.sliced(start, end - start);
    // The fallback keeps file names from having an empty stem, but two ids such as "//" and "..."
    // both end up as "fixture" and then count as duplicates.
    return stem.isEmpty() ? QStringLiteral("fixture") : stem;
}

TranscriptionQualityPublicFixtureImportResult
importFixtures(const Path& planURL, const Path& outputDirectory, const FileOperations& files) {
    // The plan is read and decoded in full before the other overload creates a folder, so an
    // unreadable plan leaves the output folder untouched.
    const TranscriptionQualityPublicFixtureImportPlan plan =
        TranscriptionQualityPublicFixtureImportPlan::fromJson(
            Json::parseObject(Json::readFile(planURL)));
    return importFixtures(plan, outputDirectory, files);
}

TranscriptionQualityPublicFixtureImportResult
importFixtures(const TranscriptionQualityPublicFixtureImportPlan& plan, const Path& outputDirectory,
               const FileOperations& files) {
    if (plan.fixtures.isEmpty()) {
        throw ImportError::emptyPlan();
    }
    const Path fixturesFolder = outputDirectory / "fixtures";
    const Path referencesFolder = outputDirectory / "references";
    files.createDirectory(fixturesFolder);
    files.createDirectory(referencesFolder);

    QSet<QString> usedStems;
    QStringList suiteEntries;
    TranscriptionQualityPublicFixtureImportResult result;
    for (const TranscriptionQualityPublicFixtureImportRecord& fixture : plan.fixtures) {
        const QString stem = sanitizedFileStem(fixture.id);
        // Different ids can share a stem: "a b" and "a/b" both give "a-b", and the second would
        // overwrite the first one's files. Comparing composed forms also catches an accented
        // letter written once as one character and once as letter plus mark. The files themselves
        // keep the stem's own spelling.
        const QString stemKey = UnicodeTextSupport::canonicallyComposed(stem);
        if (usedStems.contains(stemKey)) {
            throw ImportError::duplicateFixtureFileStem(stem);
        }
        usedStems.insert(stemKey);
        const QString audioPath = manifestAudioPath(fixture.audioPath, fixture.id);
        const QString reference = trimmedOfWhitespace(fixture.referenceText);
        if (reference.isEmpty()) {
            throw ImportError::emptyReferenceText(fixture.id);
        }
        // NaN needs the isfinite test, because NaN < 0 is false. A duration of zero is accepted.
        if (!std::isfinite(fixture.durationSeconds) || fixture.durationSeconds < 0) {
            throw ImportError::invalidDuration(fixture.id);
        }

        // Encoded before either file is written, so a manifest that cannot be encoded leaves no
        // transcript behind for this recording.
        const QByteArray manifest = Json::encoded(manifestFor(fixture, audioPath, stem).toJson());
        const Path referenceURL =
            childPath(referencesFolder, stem + QStringLiteral(".official.txt"));
        Json::writeFile(referenceURL, (reference + u'\n').toUtf8(), true);
        const Path manifestURL = childPath(fixturesFolder, stem + QStringLiteral(".json"));
        Json::writeFile(manifestURL, manifest, false);

        suiteEntries.append(QStringLiteral("fixtures/") + stem + QStringLiteral(".json"));
        result.fixtureManifestURLs.push_back(manifestURL);
        result.referenceTranscriptURLs.push_back(referenceURL);
    }

    // The values are matched by position, and the roles and entries are both string lists, so
    // their order here matters.
    result.suiteManifest = TranscriptionQualityFixtureSuiteManifest{
        plan.suiteID, resolvedRequiredRoles(plan), suiteEntries};
    result.suiteURL = outputDirectory / "suite.json";
    Json::writeFile(result.suiteURL, Json::encoded(result.suiteManifest.toJson()), false);
    return result;
}

} // namespace velmora::TranscriptionQualityPublicFixtureImporter
