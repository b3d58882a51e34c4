/*
 * Scores candidate transcripts against a reference text and works out which benchmark roles a
 * fixture suite covers. Both evaluateFixture and the evaluateFiles overload that takes phrase-file
 * paths load and merge their inputs, then hand over to the evaluateFiles overload that takes ready
 * lists. That one reads the transcripts and calls evaluate once per candidate. evaluate opens no
 * file: it splits both texts into normalized words and feeds those to the metric functions.
 * fixtureSuiteCoverageReport is a separate path that reads manifests and no transcripts.
 */
#include "TranscriptionQualityBenchmark.h"

#include "VelmoraCore/Benchmark/TranscriptComparisonVocabulary.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkJson.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkMetrics.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityFixtureManifest.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityFixtureSuiteManifest.h"
#include "VelmoraCore/Engines/Quality/TranscriptionQualityAnalyzer.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"
#include "VelmoraCore/Text/TextProcessor.h"

#include <QSet>

#include <algorithm>

namespace velmora::TranscriptionQualityBenchmark {

namespace {

namespace Json = TranscriptionQualityBenchmarkJson;
using Path = std::filesystem::path;

// These are the line feed, vertical tab, form feed, carriage return, next line, line separator and
// paragraph separator characters.
bool isLineSeparator(QChar character) {
    switch (character.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Moves both ends inwards and copies only what is left. For text that is all whitespace, start
// reaches end in the first loop, the second loop does not run, and the result is empty.
QString trimmedOfWhitespace(QStringView text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && UnicodeTextSupport::isWhitespaceUnit(text[start])) {
        ++start;
    }
    while (end > start && UnicodeTextSupport::isWhitespaceUnit(text[end - 1])) {
        --end;
    }
    return text.sliced(start, end - start).toString();
}

// One phrase per line; every line-break character ends a line on its own;
// lines are trimmed, and empty ones and "#" comments dropped.
QStringList phraseList(const std::optional<Path>& url) {
    if (!url) {
        return {};
    }
    const QString text = Json::readText(*url);
    QStringList phrases;
    qsizetype lineStart = 0;
    // The loop runs one step past the last character, so the end of the text closes a final line
    // that has no line break. For "a", CR, LF, "b" the lines end at index 1, 2 and 4; the empty
    // one between CR and LF is dropped below, so CRLF files need no special case.
    for (qsizetype index = 0; index <= text.size(); ++index) {
        if (index < text.size() && !isLineSeparator(text[index])) {
            continue;
        }
        const QString line =
            trimmedOfWhitespace(QStringView(text).sliced(lineStart, index - lineStart));
        // The test runs on the trimmed line, so an indented "#" also marks a comment. A "#" later
        // in a line is kept as part of the phrase.
        if (!line.isEmpty() && !line.startsWith(u'#')) {
            phrases.append(line);
        }
        lineStart = index + 1;
    }
    return phrases;
}

QMap<QString, QString> candidateReplacements(const std::optional<Path>& url) {
    if (!url) {
        return {};
    }
    return Json::stringMap(Json::parseObject(Json::readFile(*url)), QString());
}

// Keeps the phrases whose presence in the candidate equals wantContained: false selects the absent
// ones, true the present ones. Input order and duplicates are kept. The candidate keys must come
// from the vocabulary passed with them, since the phrase words are looked up there.
QStringList missingPhrases(const QStringList& phrases,
                           const std::vector<TranscriptComparisonVocabulary::Key>& candidate,
                           const TranscriptComparisonVocabulary& vocabulary, bool wantContained) {
    QStringList selected;
    for (const QString& phrase : phrases) {
        if (containsPhrase(phrase, candidate, vocabulary) == wantContained) {
            selected.append(phrase);
        }
    }
    return selected;
}

// Ascending order of Unicode scalars after canonical composition.
void sortCanonically(QStringList& texts) {
    std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
        return UnicodeTextSupport::compareCanonically(a, b) < 0;
    });
}

} // namespace

TranscriptionQualityBenchmarkReport
evaluate(const QString& referenceTranscript, const QString& candidateTranscript, double duration,
         const QStringList& requiredPhrases, const QStringList& forbiddenPhrases,
         const QStringList& domainTerms, qsizetype repeatedNGramSize) {
    const QStringList referenceWords = normalizedWords(referenceTranscript);
    const QStringList candidateWords = normalizedWords(candidateTranscript);

    // The candidate's words must be keyed before any phrase is checked. A phrase word without a
    // key in this vocabulary counts as absent from the candidate, so with an empty vocabulary
    // every phrase would look missing.
    TranscriptComparisonVocabulary vocabulary;
    const auto candidateKeys = vocabulary.keys(candidateWords);

    TranscriptionQualityBenchmarkReport report;
    report.missingRequiredPhrases =
        missingPhrases(requiredPhrases, candidateKeys, vocabulary, false);
    // With true, the same helper returns the forbidden phrases that do occur.
    report.presentForbiddenPhrases =
        missingPhrases(forbiddenPhrases, candidateKeys, vocabulary, true);
    report.missingDomainTerms = missingPhrases(domainTerms, candidateKeys, vocabulary, false);
    // Without domain terms the recall keeps its initial value, and the division by zero is
    // avoided. With four terms and one missing it is 3 / 4 = 0.75.
    if (!domainTerms.isEmpty()) {
        report.domainTermRecall = double(domainTerms.size() - report.missingDomainTerms.size()) /
                                  double(domainTerms.size());
    }
    // The candidate fills both text arguments, so the reference has no influence on this part of
    // the report.
    report.qualityReport = TranscriptionQualityAnalyzer::analyze(
        candidateTranscript, candidateTranscript, std::nullopt, duration);
    report.wordErrorRate = wordErrorRate(referenceWords, candidateWords);
    report.characterErrorRate = exactCharacterErrorRate(canonicalComparisonText(referenceWords),
                                                        canonicalComparisonText(candidateWords));
    report.repeatedNGramDensity = repeatedNGramDensity(candidateWords, repeatedNGramSize);
    report.alignmentReport = alignmentReport(referenceWords, candidateWords);
    return report;
}

std::vector<TranscriptionQualityBenchmarkFileReport>
evaluateFiles(const Path& referenceURL,
              const std::vector<TranscriptionQualityBenchmarkFileCandidate>& candidates,
              double duration, const QStringList& requiredPhrases,
              const QStringList& forbiddenPhrases, const QStringList& domainTerms,
              const QMap<QString, QString>& candidateReplacements, qsizetype repeatedNGramSize) {
    // The reference is read once, before the loop, so a reference that cannot be read fails the
    // call even when there are no candidates.
    const QString reference = Json::readText(referenceURL);
    std::vector<TranscriptionQualityBenchmarkFileReport> reports;
    reports.reserve(candidates.size());
    for (const TranscriptionQualityBenchmarkFileCandidate& candidate : candidates) {
        QString text = Json::readText(candidate.transcriptURL);
        // Without replacements the text is compared exactly as read. With them, the processor's
        // filler, capitalization and punctuation options are switched off, so that those steps do
        // not alter the transcript being measured.
        if (!candidateReplacements.isEmpty()) {
            TextProcessingOptions options;
            options.removeFillerWords = false;
            options.autoCapitalize = false;
            options.autoPunctuate = false;
            options.customReplacements = candidateReplacements;
            text = TextProcessor::process(text, options);
        }
        std::optional<TranscriptionQualityRunProfile> runProfile;
        if (candidate.runProfileURL) {
            runProfile = TranscriptionQualityRunProfile::fromJson(
                Json::parseObject(Json::readFile(*candidate.runProfileURL)));
        }
        reports.push_back(TranscriptionQualityBenchmarkFileReport{
            candidate.label, candidate.transcriptURL, std::move(runProfile),
            evaluate(reference, text, duration, requiredPhrases, forbiddenPhrases, domainTerms,
                     repeatedNGramSize)});
    }
    return reports;
}

std::vector<TranscriptionQualityBenchmarkFileReport>
evaluateFiles(const Path& referenceURL,
              const std::vector<TranscriptionQualityBenchmarkFileCandidate>& candidates,
              double duration, const std::optional<Path>& requiredPhrasesURL,
              const std::optional<Path>& forbiddenPhrasesURL,
              const std::optional<Path>& domainTermsURL,
              const std::optional<Path>& candidateReplacementsURL, qsizetype repeatedNGramSize) {
    // Separate statements fix the order in which the files are read, and so which failure is
    // reported first. As arguments of one call they would be evaluated in an unspecified order.
    const QStringList required = phraseList(requiredPhrasesURL);
    const QStringList forbidden = phraseList(forbiddenPhrasesURL);
    const QStringList domain = phraseList(domainTermsURL);
    const QMap<QString, QString> replacements = candidateReplacements(candidateReplacementsURL);
    return evaluateFiles(referenceURL, candidates, duration, required, forbidden, domain,
                         replacements, repeatedNGramSize);
}

std::vector<TranscriptionQualityBenchmarkFileReport> evaluateFixture(
    const Path& manifestURL,
    const std::vector<TranscriptionQualityBenchmarkFileCandidate>& candidates,
    const std::optional<Path>& requiredPhrasesURL, const std::optional<Path>& forbiddenPhrasesURL,
    const std::optional<Path>& domainTermsURL, const std::optional<Path>& candidateReplacementsURL,
    std::optional<double> durationOverride, qsizetype repeatedNGramSize) {
    const TranscriptionQualityFixtureManifest manifest =
        TranscriptionQualityFixtureManifest::fromJson(
            Json::parseObject(Json::readFile(manifestURL)));
    const TranscriptionQualityFixtureResolvedPaths paths = manifest.resolvedPaths(manifestURL);

    QStringList required;
    for (const TranscriptionQualityAnchor& anchor : manifest.requiredAnchors) {
        required.append(anchor.text);
    }
    // Manifest entries and file phrases are joined without removing duplicates, here and in the
    // two lists below. A domain term named in both places therefore weighs twice in the recall:
    // with A in the manifest and A and B in the file, a candidate lacking only A scores 1 / 3.
    required.append(phraseList(requiredPhrasesURL));
    const QStringList forbidden = manifest.forbiddenAnchors + phraseList(forbiddenPhrasesURL);
    const QStringList domain = manifest.domainTerms + phraseList(domainTermsURL);
    const QMap<QString, QString> replacements = candidateReplacements(candidateReplacementsURL);
    // An override counts as soon as it is present, even when it is 0.0; the manifest's duration is
    // used only when there is none.
    const double duration = durationOverride.value_or(manifest.durationSeconds);
    return evaluateFiles(paths.referenceURL, candidates, duration, required, forbidden, domain,
                         replacements, repeatedNGramSize);
}

TranscriptionQualityFixtureSuiteCoverageReport fixtureSuiteCoverageReport(const Path& suiteURL) {
    const TranscriptionQualityFixtureSuiteManifest suite =
        TranscriptionQualityFixtureSuiteManifest::fromJson(
            Json::parseObject(Json::readFile(suiteURL)));

    QSet<QString> covered;
    QMap<QString, QStringList> fixtureIDsByRole;
    for (const Path& url : suite.resolvedFixtureManifestURLs(suiteURL)) {
        const TranscriptionQualityFixtureManifest fixture =
            TranscriptionQualityFixtureManifest::fromJson(Json::parseObject(Json::readFile(url)));
        // A fixture without a source declares no roles, so it adds nothing to the coverage. Its
        // manifest must still decode.
        if (!fixture.source) {
            continue;
        }
        // Repeated roles within one fixture are reduced to one, so a fixture that lists the same
        // role twice has its id added once under that role.
        QStringList roles;
        for (const QString& role : fixture.source->benchmarkRoles) {
            if (!roles.contains(role)) {
                roles.append(role);
            }
        }
        for (const QString& role : roles) {
            covered.insert(role);
            fixtureIDsByRole[role].append(fixture.id);
        }
    }
    // The ids were appended in the suite's manifest order; sorting makes each list independent of
    // that order.
    for (QStringList& ids : fixtureIDsByRole) {
        sortCanonically(ids);
    }

    TranscriptionQualityFixtureSuiteCoverageReport report;
    report.suiteID = suite.id;
    report.requiredRoles = suite.requiredBenchmarkRoles;
    // Missing roles keep the order in which the suite requires them. Roles that fixtures declare
    // but the suite does not require still appear in the covered roles and in the map below.
    for (const QString& role : suite.requiredBenchmarkRoles) {
        if (!covered.contains(role)) {
            report.missingRoles.append(role);
        }
    }
    // A QSet has no dependable iteration order, so the list has to be sorted before it is
    // reported.
    report.coveredRoles = QStringList(covered.begin(), covered.end());
    sortCanonically(report.coveredRoles);
    report.fixtureIDsByRole = fixtureIDsByRole;
    return report;
}

} // namespace velmora::TranscriptionQualityBenchmark
