/*
 * Tests the logic held by the report types themselves, with reports filled in by hand and no text
 * evaluated. It covers the derived word counts and ratio, the integrity gate, suite completeness,
 * and what equality takes into account. The gate tests start from a report that just passes, so
 * that one changed field decides the result.
 */
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkFileCandidate.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkFileReport.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkReport.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityFixtureSuiteCoverageReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora {
namespace {

// The expected 3 is the sum of the spans' word counts, 2 + 1; the start positions play no part.
TEST(TranscriptionAlignmentReportTest, CountsWordsOfTheSpans) {
    TranscriptionAlignmentReport report;
    EXPECT_EQ(report.droppedWordCount(), 0);
    EXPECT_EQ(report.hallucinatedWordCount(), 0);
    report.droppedSpans = {{QStringLiteral("a b"), 0, 2}, {QStringLiteral("c"), 5, 1}};
    report.hallucinationSpans = {{QStringLiteral("x"), 1, 1}};
    EXPECT_EQ(report.droppedWordCount(), 3);
    EXPECT_EQ(report.hallucinatedWordCount(), 1);
}

// The ratio is candidate over reference, as in 6 / 4 = 1.5. With no reference words it is 1 if
// both sides are empty and infinity otherwise, so callers must expect a value that is not finite.
TEST(TranscriptionAlignmentReportTest, WordCountRatio) {
    const struct {
        qsizetype reference;
        qsizetype candidate;
        double ratio;
    } cases[] = {
        {0, 0, 1.0},
        {0, 5, std::numeric_limits<double>::infinity()},
        {4, 6, 1.5},
        {4, 0, 0.0},
    };
    for (const auto& testCase : cases) {
        TranscriptionAlignmentReport report;
        report.referenceWordCount = testCase.reference;
        report.candidateWordCount = testCase.candidate;
        EXPECT_EQ(report.wordCountRatio(), testCase.ratio)
            << testCase.reference << " / " << testCase.candidate;
    }
}

// Sits on the edge of passing: a density of exactly 0.12 is still accepted. The word error rate of
// 1 is deliberate too, as it shows that the gate does not look at that rate.
TranscriptionQualityBenchmarkReport cleanReport(TranscriptQualityState state) {
    TranscriptionQualityBenchmarkReport report;
    report.qualityReport.state = state;
    report.repeatedNGramDensity = 0.12;
    report.wordErrorRate = 1.0;
    return report;
}

TEST(TranscriptionQualityBenchmarkReportTest, GateAcceptsOnlyTheFirstTwoStates) {
    // Walks the full list of states, so a state added to it is expected to fail the gate unless it
    // is named here.
    for (const TranscriptQualityState state : allTranscriptQualityStates) {
        const bool trusted = state == TranscriptQualityState::good ||
                             state == TranscriptQualityState::reviewRecommended;
        EXPECT_EQ(cleanReport(state).passesLongFormIntegrityGate(), trusted)
            << toRawValue(state).toStdString();
    }
}

TEST(TranscriptionQualityBenchmarkReportTest, GateFailsOnAnyFinding) {
    const auto base = cleanReport(TranscriptQualityState::reviewRecommended);
    // Without this the checks below would prove nothing, since each copy must fail because of its
    // one change.
    ASSERT_TRUE(base.passesLongFormIntegrityGate());

    auto dense = base;
    dense.repeatedNGramDensity = 0.1201;
    EXPECT_FALSE(dense.passesLongFormIntegrityGate());
    // Every ordered comparison with NaN is false, so a gate that merely rejected densities above
    // the limit would let this one pass.
    auto notANumber = base;
    notANumber.repeatedNGramDensity = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(notANumber.passesLongFormIntegrityGate());
    auto missingTerm = base;
    missingTerm.missingDomainTerms = {QStringLiteral("Kubernetes")};
    EXPECT_FALSE(missingTerm.passesLongFormIntegrityGate());
    auto missingPhrase = base;
    missingPhrase.missingRequiredPhrases = {QStringLiteral("hello")};
    EXPECT_FALSE(missingPhrase.passesLongFormIntegrityGate());
    auto forbidden = base;
    forbidden.presentForbiddenPhrases = {QStringLiteral("thanks for watching")};
    EXPECT_FALSE(forbidden.passesLongFormIntegrityGate());
    // Neither an absent character rate nor a recall of 0 fails the gate; for domain terms it goes
    // by the list of missing ones.
    auto noCharacterRate = base;
    noCharacterRate.characterErrorRate.reset();
    noCharacterRate.domainTermRecall = 0.0;
    EXPECT_TRUE(noCharacterRate.passesLongFormIntegrityGate());
}

// The lists contradict each other on purpose. Completeness depends on missingRoles alone and is
// not worked out again from the required and covered roles.
TEST(TranscriptionQualityFixtureSuiteCoverageReportTest, CompleteExactlyWhenNoRoleIsMissing) {
    TranscriptionQualityFixtureSuiteCoverageReport report;
    report.requiredRoles = {QStringLiteral("accent")};
    EXPECT_TRUE(report.isComplete());
    report.coveredRoles = {QStringLiteral("accent")};
    report.missingRoles = {QStringLiteral("accent")};
    EXPECT_FALSE(report.isComplete());
}

TEST(TranscriptionQualityBenchmarkFileReportTest, EqualityTellsRunProfilesAndPathsApart) {
    TranscriptionQualityBenchmarkFileReport withoutProfile{QStringLiteral("a"), "/t/a.txt", {}, {}};
    auto withProfile = withoutProfile;
    // A default profile is still a profile, so it must not compare equal to having none.
    withProfile.runProfile = TranscriptionQualityRunProfile{};
    EXPECT_NE(withoutProfile, withProfile);

    // Both paths lead to the same file, but they are compared as written, without resolving the
    // "..".
    const TranscriptionQualityBenchmarkFileCandidate direct{QStringLiteral("a"), "/t/a.txt", {}};
    const TranscriptionQualityBenchmarkFileCandidate roundabout{
        QStringLiteral("a"), "/t/../t/a.txt", {}};
    EXPECT_NE(direct, roundabout);

    // NaN is unequal to itself, so a report that holds one does not even equal itself.
    auto nanReport = withoutProfile;
    nanReport.report.wordErrorRate = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(nanReport, nanReport);
}

} // namespace
} // namespace velmora
