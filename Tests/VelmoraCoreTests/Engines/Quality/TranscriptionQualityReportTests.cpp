/*
 * Checks how a report is written to JSON, read back and compared. Reading gives a whole report or
 * nothing: a state or issue that can't be read is neither dropped nor replaced by a default. The
 * order of the issues counts, both in the JSON and in equality.
 */
#include "VelmoraCore/Engines/Quality/TranscriptionQualityReport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace transcriptionQualityReportTests {

QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

TEST(TranscriptionQualityReportTests, GoodReportHasNoIssues) {
    const TranscriptionQualityReport good = TranscriptionQualityReport::good();
    EXPECT_EQ(good.state, TranscriptQualityState::good);
    EXPECT_TRUE(good.issues.isEmpty());
    // A report without issues still writes an empty array, which reading needs, since JSON without
    // "issues" is refused below.
    EXPECT_EQ(good.toJson(), parse(R"({"state":"good","issues":[]})"));
}

TEST(TranscriptionQualityReportTests, RoundTripsThroughJsonKeepingIssueOrder) {
    // Two issues of different kinds are used so that a change of order would show; with one issue
    // it couldn't.
    const TranscriptionQualityReport report{
        TranscriptQualityState::likelyBroken,
        {{TranscriptionQualityIssueKind::repeatedLoop, "Repeated transcript loop detected: hi"},
         {TranscriptionQualityIssueKind::incompleteCapture, "The capture stopped early."}}};
    const QJsonObject json = report.toJson();
    EXPECT_EQ(json, parse(R"({"state":"likelyBroken","issues":[
        {"kind":"repeatedLoop","message":"Repeated transcript loop detected: hi"},
        {"kind":"incompleteCapture","message":"The capture stopped early."}]})"));
    EXPECT_EQ(TranscriptionQualityReport::fromJson(json), report);
}

TEST(TranscriptionQualityReportTests, ComparesStateAndIssuesElementWise) {
    // Both issues carry the same message, so the kind alone tells them apart when their order is
    // swapped.
    const TranscriptionQualityIssue loop{TranscriptionQualityIssueKind::repeatedLoop, "a"};
    const TranscriptionQualityIssue empty{TranscriptionQualityIssueKind::emptyTranscript, "a"};
    const TranscriptionQualityReport report{TranscriptQualityState::partial, {loop, empty}};
    EXPECT_EQ(report, (TranscriptionQualityReport{TranscriptQualityState::partial, {loop, empty}}));
    EXPECT_NE(report, (TranscriptionQualityReport{TranscriptQualityState::partial, {empty, loop}}));
    EXPECT_NE(report,
              (TranscriptionQualityReport{TranscriptQualityState::lowConfidence, {loop, empty}}));
}

TEST(TranscriptionQualityReportTests, AnyUnreadablePartFailsTheWholeRead) {
    // In the two-issue case the first issue is readable and the second is not, and the result is
    // still nothing rather than a report with one issue. An object in place of the array and a
    // bare string in place of an issue object are refused too.
    const char* malformed[] = {
        R"({"issues":[]})",
        R"({"state":"good"})",
        R"({"state":"Good","issues":[]})",
        R"({"state":"good","issues":{}})",
        R"({"state":"good","issues":["repeatedLoop"]})",
        R"({"state":"likelyBroken","issues":[{"kind":"repeatedLoop","message":"a"},
                                             {"kind":"unknownKind","message":"b"}]})",
        R"({"state":"likelyBroken","issues":[{"kind":"repeatedLoop"}]})",
    };
    for (const char* json : malformed) {
        EXPECT_EQ(TranscriptionQualityReport::fromJson(parse(json)), std::nullopt) << json;
    }
}

} // namespace transcriptionQualityReportTests
} // namespace
} // namespace velmora
