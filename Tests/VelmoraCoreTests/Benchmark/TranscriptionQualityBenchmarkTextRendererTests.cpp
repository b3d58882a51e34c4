/*
 * Checks the plain-text output of the benchmark renderer against exact strings, for per-file
 * quality reports and for suite coverage reports. One helper builds a failing file report, and the
 * tests vary its run profile, phrases and audio length before rendering. Most expectations cover
 * whole lines, so a changed label, separator or line order breaks them. Number formatting is also
 * checked under a locale with a decimal comma, because the text must not depend on the machine's
 * settings.
 */
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmark.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkTextRenderer.h"
#include "VelmoraCoreTests/Library/Exports/DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

namespace Renderer = TranscriptionQualityBenchmarkTextRenderer;

// Builds a report that fails the integrity gate through its two missing phrases; clearing that
// list is enough to make it pass, even with dropped spans and a word error rate of 1/3. Tests that
// need a passing report rely on this.
TranscriptionQualityBenchmarkFileReport
fileReport(std::optional<TranscriptionQualityRunProfile> profile) {
    TranscriptionQualityBenchmarkReport report;
    // One third has no finite decimal form, so it shows the cut to four places (0.3333), while
    // 0.25 below shows the padding with zeros (0.2500).
    report.wordErrorRate = 1.0 / 3.0;
    report.characterErrorRate = 0.25;
    report.repeatedNGramDensity = 0.12;
    // No recall value is different from a recall of zero: it renders as "skipped".
    report.domainTermRecall = std::nullopt;
    // The last number of each span is what the dropped word total adds up: 2 + 1 gives the
    // expected 3. The spans' texts are joined with "; ".
    report.alignmentReport.droppedSpans = {{QStringLiteral("a b"), 1, 2},
                                           {QStringLiteral("c"), 7, 1}};
    // 6 candidate words over 4 reference words give the expected ratio of 1.5000.
    report.alignmentReport.referenceWordCount = 4;
    report.alignmentReport.candidateWordCount = 6;
    // The first phrase itself contains the list separator. It is joined as it stands, without
    // quoting, so these two phrases come out as "x; y; z".
    report.missingRequiredPhrases = {QStringLiteral("x; y"), QStringLiteral("z")};
    return TranscriptionQualityBenchmarkFileReport{QStringLiteral("whisper small"), "/runs/a b.txt",
                                                   std::move(profile), report};
}

TEST(TranscriptionQualityBenchmarkTextRendererTest, NoFileReports) {
    // The element type is spelled out because an empty braced list gives the compiler nothing to
    // deduce it from.
    EXPECT_EQ(Renderer::render(std::vector<TranscriptionQualityBenchmarkFileReport>{}),
              QStringLiteral("Transcription Quality Benchmark\nno candidate transcripts"));
}

TEST(TranscriptionQualityBenchmarkTextRendererTest, FileReportLines) {
    const QString expected = QStringLiteral("Transcription Quality Benchmark\n"
                                            "\n"
                                            "FAIL whisper small\n"
                                            " transcript: /runs/a b.txt\n"
                                            " long-form integrity gate: failed\n"
                                            " analyzer state: good\n"
                                            " word error rate: 0.3333\n"
                                            " character error rate: 0.2500\n"
                                            " word count ratio: 1.5000\n"
                                            " dropped words: 3\n"
                                            " hallucinated words: 0\n"
                                            " dropped spans: a b; c\n"
                                            " hallucination spans: none\n"
                                            " repeated n-gram density: 0.1200\n"
                                            " missing required phrases: x; y; z\n"
                                            " forbidden phrases present: none\n"
                                            " domain term recall: skipped\n"
                                            " missing domain terms: none");
    EXPECT_EQ(Renderer::render(std::vector{fileReport(std::nullopt)}), expected);
}

TEST(TranscriptionQualityBenchmarkTextRendererTest, RunProfileAddsTwoLines) {
    TranscriptionQualityRunProfile profile;
    profile.id = QStringLiteral("run-7");
    profile.wallSeconds = 30;
    profile.audioSeconds = 120;
    auto passing = fileReport(profile);
    passing.report.missingRequiredPhrases.clear();
    auto withoutAudio = fileReport(profile);
    // Zero audio seconds leave no divisor for the real-time factor, so its line stays but reads
    // "skipped". The line count is therefore the same for both reports.
    withoutAudio.runProfile->audioSeconds = 0;
    const QStringList lines = Renderer::render(std::vector{passing, withoutAudio}).split(u'\n');
    // One title line, then 19 lines for each report: a blank line, the verdict, 15 further lines
    // and the two that the profile adds. The second report thus starts with its blank line at
    // index 20 and its verdict at 21.
    ASSERT_EQ(lines.size(), 1 + 2 * 19);
    EXPECT_EQ(lines[2], QStringLiteral("PASS whisper small"));
    EXPECT_EQ(lines[4], QStringLiteral(" run profile: run-7"));
    // 30 wall seconds over 120 audio seconds.
    EXPECT_EQ(lines[5], QStringLiteral(" real-time factor: 0.2500"));
    EXPECT_EQ(lines[6], QStringLiteral(" long-form integrity gate: passed"));
    EXPECT_EQ(lines[21], QStringLiteral("FAIL whisper small"));
    EXPECT_EQ(lines[24], QStringLiteral(" real-time factor: skipped"));
}

TEST(TranscriptionQualityBenchmarkTextRendererTest, DecimalsUseAFullStopUnderACommaLocale) {
    test::underDecimalCommaLocale([] {
        EXPECT_EQ(Renderer::decimal(1.0 / 3.0), QStringLiteral("0.3333"));
        EXPECT_EQ(Renderer::decimal(std::numeric_limits<double>::infinity()),
                  QStringLiteral("inf"));
        // Large values get neither digit grouping nor an exponent.
        EXPECT_EQ(Renderer::decimal(1234567.0), QStringLiteral("1234567.0000"));
        // An empty reference against two candidate words drives the ratio to infinity, while the
        // word error rate is a finite 1.0000.
        const auto report = TranscriptionQualityBenchmark::evaluate(
            QString(), QStringLiteral("extra words"), 0, {}, {}, {}, 2);
        const QString text = Renderer::render(std::vector{
            TranscriptionQualityBenchmarkFileReport{QStringLiteral("c"), "/c.txt", {}, report}});
        EXPECT_TRUE(text.contains(QStringLiteral("\n word count ratio: inf\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("\n word error rate: 1.0000\n")));
        // Works as a check on the whole text because no label, name or path in this report
        // contains a comma and lists are joined with semicolons.
        EXPECT_FALSE(text.contains(u','));
    });
}

TEST(TranscriptionQualityBenchmarkTextRendererTest, CoverageReport) {
    TranscriptionQualityFixtureSuiteCoverageReport report;
    report.suiteID = QStringLiteral("suite-1");
    report.requiredRoles = {QStringLiteral("noise"), QStringLiteral("accent")};
    report.coveredRoles = {QStringLiteral("accent"), QStringLiteral("Zed")};
    report.missingRoles = {QStringLiteral("noise")};
    // Entered with "accent" first, yet "Zed" is printed first: role lines follow the map's key
    // order, in which capitals precede small letters. The role lists above keep the order they
    // were given in.
    report.fixtureIDsByRole = {
        {QStringLiteral("accent"), {QStringLiteral("f1"), QStringLiteral("f2")}},
        {QStringLiteral("Zed"), {QStringLiteral("f3")}}};
    EXPECT_EQ(Renderer::render(report), QStringLiteral("Transcription Fixture Suite Coverage\n"
                                                       "suite: suite-1\n"
                                                       "status: incomplete\n"
                                                       "required roles: noise, accent\n"
                                                       "covered roles: accent, Zed\n"
                                                       "missing roles: noise\n"
                                                       " Zed: f3\n"
                                                       " accent: f1, f2"));

    // With no missing roles the suite counts as complete, even though nothing is required. An
    // empty missing list prints "none", whereas empty required and covered lists leave their lines
    // blank after the colon.
    const TranscriptionQualityFixtureSuiteCoverageReport empty{QStringLiteral("e"), {}, {}, {}, {}};
    EXPECT_EQ(Renderer::render(empty), QStringLiteral("Transcription Fixture Suite Coverage\n"
                                                      "suite: e\n"
                                                      "status: complete\n"
                                                      "required roles: \n"
                                                      "covered roles: \n"
                                                      "missing roles: none"));
}

} // namespace
} // namespace velmora
