/*
 * Turns benchmark results that are already computed into plain text. The render overloads gather
 * their lines in a string list and join them once at the end, so the helpers never deal with line
 * breaks. Small helpers give a visible word to what is absent: "skipped" for a missing number,
 * "none" for an empty list. Fractional numbers go through decimal, so the same value reads the
 * same in every report. No state is kept between calls.
 */
#include "TranscriptionQualityBenchmarkTextRenderer.h"

#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <charconv>

namespace velmora::TranscriptionQualityBenchmarkTextRenderer {

namespace {

// The test is on presence, not on the value: a measured 0.0 prints as "0.0000", and only an absent
// number prints as "skipped".
QString decimalOrSkipped(const std::optional<double>& value) {
    return value ? decimal(*value) : QStringLiteral("skipped");
}

QString listOrNone(const QStringList& entries, const QString& separator) {
    return entries.isEmpty() ? QStringLiteral("none") : entries.join(separator);
}

// Keeps the spans in the order of the alignment and shows only their text. No spans at all gives
// "none", through listOrNone.
QString spanSummary(const std::vector<TranscriptionAlignmentSpan>& spans) {
    QStringList texts;
    for (const TranscriptionAlignmentSpan& span : spans) {
        texts.append(span.text);
    }
    return listOrNone(texts, QStringLiteral("; "));
}

QString pathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Adds one block to lines and leaves the joining to render. Without a run profile that is 17
// lines, counting the empty one at the start; a run profile adds two more.
void appendFileReport(QStringList& lines,
                      const TranscriptionQualityBenchmarkFileReport& fileReport) {
    const TranscriptionQualityBenchmarkReport& report = fileReport.report;
    const TranscriptionAlignmentReport& alignment = report.alignmentReport;
    // Worked out once and used for both the heading and the gate line, so the two cannot disagree.
    const bool passes = report.passesLongFormIntegrityGate();
    const QString phraseSeparator = QStringLiteral("; ");
    // Comes first in the block, so it parts the block from the title or from the previous file,
    // and nothing trails the last block.
    lines.append(QString());
    lines.append((passes ? QStringLiteral("PASS ") : QStringLiteral("FAIL ")) + fileReport.label);
    lines.append(QStringLiteral(" transcript: ") + pathText(fileReport.transcriptURL));
    // Both profile lines appear or neither does. A profile whose factor is absent still gets its
    // line, with "skipped" as the value.
    if (fileReport.runProfile) {
        lines.append(QStringLiteral(" run profile: ") + fileReport.runProfile->id);
        lines.append(QStringLiteral(" real-time factor: ") +
                     decimalOrSkipped(fileReport.runProfile->realTimeFactor()));
    }
    lines.append(QStringLiteral(" long-form integrity gate: ") +
                 (passes ? QStringLiteral("passed") : QStringLiteral("failed")));
    lines.append(QStringLiteral(" analyzer state: ") + toRawValue(report.qualityReport.state));
    lines.append(QStringLiteral(" word error rate: ") + decimal(report.wordErrorRate));
    lines.append(QStringLiteral(" character error rate: ") +
                 decimalOrSkipped(report.characterErrorRate));
    lines.append(QStringLiteral(" word count ratio: ") + decimal(alignment.wordCountRatio()));
    lines.append(QStringLiteral(" dropped words: ") +
                 QString::number(alignment.droppedWordCount()));
    lines.append(QStringLiteral(" hallucinated words: ") +
                 QString::number(alignment.hallucinatedWordCount()));
    lines.append(QStringLiteral(" dropped spans: ") + spanSummary(alignment.droppedSpans));
    lines.append(QStringLiteral(" hallucination spans: ") +
                 spanSummary(alignment.hallucinationSpans));
    lines.append(QStringLiteral(" repeated n-gram density: ") +
                 decimal(report.repeatedNGramDensity));
    lines.append(QStringLiteral(" missing required phrases: ") +
                 listOrNone(report.missingRequiredPhrases, phraseSeparator));
    lines.append(QStringLiteral(" forbidden phrases present: ") +
                 listOrNone(report.presentForbiddenPhrases, phraseSeparator));
    // When no domain terms were given, recall is absent and prints "skipped", while the list of
    // missing terms is empty and prints "none".
    lines.append(QStringLiteral(" domain term recall: ") +
                 decimalOrSkipped(report.domainTermRecall));
    lines.append(QStringLiteral(" missing domain terms: ") +
                 listOrNone(report.missingDomainTerms, phraseSeparator));
}

} // namespace

QString decimal(double value) {
    // to_chars never consults the locale, unlike printf.
    std::array<char, 400> text{};
    // The largest finite double has 309 digits before the point. With a sign, the point and four
    // decimals that makes 315 characters, so 400 are always enough and the error code need not be
    // read.
    const auto written =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 4);
    // to_chars writes no terminating zero, so the length comes from the end pointer it returns.
    // The output is plain ASCII, which Latin-1 decodes unchanged.
    return QString::fromLatin1(text.data(), written.ptr - text.data());
}

QString render(const std::vector<TranscriptionQualityBenchmarkFileReport>& fileReports) {
    QStringList lines{QStringLiteral("Transcription Quality Benchmark")};
    // No early return is needed: the loop below then runs zero times, and the report is the title
    // and this line.
    if (fileReports.empty()) {
        lines.append(QStringLiteral("no candidate transcripts"));
    }
    for (const TranscriptionQualityBenchmarkFileReport& fileReport : fileReports) {
        appendFileReport(lines, fileReport);
    }
    return lines.join(u'\n');
}

QString render(const TranscriptionQualityFixtureSuiteCoverageReport& coverageReport) {
    const QString roleSeparator = QStringLiteral(", ");
    QStringList lines{
        QStringLiteral("Transcription Fixture Suite Coverage"),
        QStringLiteral("suite: ") + coverageReport.suiteID,
        QStringLiteral("status: ") + (coverageReport.isComplete() ? QStringLiteral("complete")
                                                                  : QStringLiteral("incomplete")),
        QStringLiteral("required roles: ") + coverageReport.requiredRoles.join(roleSeparator),
        QStringLiteral("covered roles: ") + coverageReport.coveredRoles.join(roleSeparator),
        QStringLiteral("missing roles: ") + listOrNone(coverageReport.missingRoles, roleSeparator),
    };
    // The map hands out its keys in QString's own code unit order. They are sorted again here in a
    // copy, by canonical comparison, which can order composed and decomposed letters differently.
    QStringList roles = coverageReport.fixtureIDsByRole.keys();
    std::sort(roles.begin(), roles.end(), [](const QString& a, const QString& b) {
        return UnicodeTextSupport::compareCanonically(a, b) < 0;
    });
    // Each role comes from the map's own keys, so value finds an entry and never falls back to an
    // empty list.
    for (const QString& role : roles) {
        lines.append(u' ' + role + QStringLiteral(": ") +
                     coverageReport.fixtureIDsByRole.value(role).join(roleSeparator));
    }
    return lines.join(u'\n');
}

// Fixtures and references are counted from their own lists, so the two numbers show what the
// result holds and are not derived from each other.
QString render(const TranscriptionQualityPublicFixtureImportResult& publicFixtureImportResult) {
    const QStringList& roles = publicFixtureImportResult.suiteManifest.requiredBenchmarkRoles;
    return QStringList{
        QStringLiteral("Public ASR Fixture Import"),
        QStringLiteral("suite: ") + pathText(publicFixtureImportResult.suiteURL),
        QStringLiteral("fixtures: ") +
            QString::number(publicFixtureImportResult.fixtureManifestURLs.size()),
        QStringLiteral("references: ") +
            QString::number(publicFixtureImportResult.referenceTranscriptURLs.size()),
        QStringLiteral("required roles: ") + listOrNone(roles, QStringLiteral(", ")),
    }
        .join(u'\n');
}

} // namespace velmora::TranscriptionQualityBenchmarkTextRenderer
