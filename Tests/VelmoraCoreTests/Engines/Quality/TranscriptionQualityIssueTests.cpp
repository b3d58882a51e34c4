/*
 * Checks the JSON form of a single issue: written with both fields and read back equal, or refused
 * as a whole when a field is missing or can't be read.
 */
#include "VelmoraCore/Engines/Quality/TranscriptionQualityIssue.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace velmora {
namespace {

QJsonObject parse(const char* json) {
    // Text that isn't valid JSON gives an empty object here, so a typing slip in a malformed case
    // would test missing fields instead.
    return QJsonDocument::fromJson(json).object();
}

TEST(TranscriptionQualityIssueTests, EncodesKindAndMessage) {
    const TranscriptionQualityIssue issue{TranscriptionQualityIssueKind::repeatedLoop,
                                          "Repeated transcript loop detected: okay then"};
    EXPECT_EQ(
        issue.toJson(),
        parse(
            R"({"kind":"repeatedLoop","message":"Repeated transcript loop detected: okay then"})"));
    EXPECT_EQ(TranscriptionQualityIssue::fromJson(issue.toJson()), issue);
}

TEST(TranscriptionQualityIssueTests, RejectsMissingOrMalformedFields) {
    const char* malformed[] = {
        R"({"message":"x"})",
        R"({"kind":"emptyTranscript"})",
        R"({"kind":"brokenAudio","message":"x"})",
        R"({"kind":"emptyTranscript","message":7})",
        R"({"kind":null,"message":"x"})",
    };
    for (const char* json : malformed) {
        EXPECT_EQ(TranscriptionQualityIssue::fromJson(parse(json)), std::nullopt) << json;
    }
}

} // namespace
} // namespace velmora
