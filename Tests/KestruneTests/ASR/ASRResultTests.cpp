/*
 * Checks how a recognition result is written to JSON and read back, how its speed factor is
 * computed and what a rescoring may change. Four of the cases start from fullResult(), which fills
 * in the optional fields. The round trips compare whole results with ==, so a field lost on the
 * way shows up.
 */
#include "Kestrune/ASR/ASRResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

ASRResult fullResult() {
    ASRPerformanceMetrics metrics;
    metrics.encoderTime = 0.25;
    metrics.rtfx = 12.5f;
    return ASRResult{"hello world",
                     0.93f,
                     10.0,
                     0.5,
                     std::vector<TokenTiming>{{" hello", 42, 0.08, 0.32, 0.9f}},
                     metrics,
                     std::vector<std::string>{"Dantrel"},
                     std::vector<std::string>{"Kestrune", "Velmora"}};
}

TEST(ASRResultTests, AbsentOptionalsAreLeftOutAndStayAbsent) {
    const ASRResult result{"hi", 0.5f, 1.5, 0.25, {}, {}, {}, {}};
    const nlohmann::json object = result.toJson();
    // Absent fields must be missing keys, not nulls. The numbers 0.5, 1.5 and 0.25 are exact in
    // binary, so their float and double forms compare equal.
    EXPECT_EQ(object,
              nlohmann::json::parse(
                  R"({"text":"hi","confidence":0.5,"duration":1.5,"processingTime":0.25})"));
    EXPECT_EQ(ASRResult::fromJson(object), result);
}

TEST(ASRResultTests, EmptyTokenTimingsAreWrittenAsAnEmptyArray) {
    // An empty vector is not an absent one: it must come back as an empty list and not as
    // std::nullopt.
    ASRResult result{"hi", 0.5f, 1.5, 0.25, std::vector<TokenTiming>{}, {}, {}, {}};
    const nlohmann::json object = result.toJson();
    ASSERT_TRUE(object.contains("tokenTimings"));
    EXPECT_TRUE(object.at("tokenTimings").is_array());
    EXPECT_TRUE(object.at("tokenTimings").empty());
    EXPECT_EQ(ASRResult::fromJson(object), result);
}

TEST(ASRResultTests, FullResultRoundTripsWithShortestFloats) {
    const ASRResult result = fullResult();
    const nlohmann::json object = result.toJson();
    EXPECT_EQ(ASRResult::fromJson(object), result);
    const std::string text = object.dump();
    // Widened to double, 0.93f would print as 0.9300000071525574, which this prefix search would
    // still accept, so the last check rules it out. 0.9f would print as 0.8999999761581421.
    // nlohmann::json sorts its keys, which is why endTime directly follows confidence in the
    // token.
    EXPECT_NE(text.find("\"confidence\":0.93"), std::string::npos) << text;
    EXPECT_NE(text.find("\"confidence\":0.9,\"endTime"), std::string::npos) << text;
    EXPECT_EQ(text.find("0.9300000"), std::string::npos) << text;
}

TEST(ASRResultTests, DecodingFailsOnMissingOrMistypedKeysAndIgnoresUnknownOnes) {
    nlohmann::json object = fullResult().toJson();
    object["somethingElse"] = 3;
    EXPECT_NO_THROW(ASRResult::fromJson(object));

    // Each round removes one required key from a fresh copy, so the other three are present and
    // the throw belongs to that key.
    for (const char* key : {"text", "confidence", "duration", "processingTime"}) {
        nlohmann::json missing = object;
        missing.erase(key);
        EXPECT_THROW(ASRResult::fromJson(missing), nlohmann::json::exception) << key;
    }
    nlohmann::json mistyped = object;
    mistyped["text"] = 5;
    EXPECT_THROW(ASRResult::fromJson(mistyped), nlohmann::json::exception);
    mistyped = object;
    mistyped["ctcAppliedTerms"] = nlohmann::json::array({1});
    EXPECT_THROW(ASRResult::fromJson(mistyped), nlohmann::json::exception);
    mistyped = object;
    mistyped["tokenTimings"][0]["tokenId"] = "42";
    EXPECT_THROW(ASRResult::fromJson(mistyped), nlohmann::json::exception);
}

TEST(ASRResultTests, RtfxDividesDurationByProcessingTime) {
    ASRResult result = fullResult();
    // 10.0 / 0.5 gives 20; the 12.5 stored in the metrics is not used.
    EXPECT_FLOAT_EQ(result.rtfx(), 20.0f);
    result.processingTime = 0;
    EXPECT_EQ(result.rtfx(), std::numeric_limits<float>::infinity());
}

TEST(ASRResultTests, RescoringReplacesTextAndTermsOnly) {
    const ASRResult original = fullResult();
    const ASRResult rescored =
        original.withRescoring("hello Velmora", std::nullopt, std::vector<std::string>{"Velmora"});
    EXPECT_EQ(rescored.text, "hello Velmora");
    // Passing std::nullopt clears the detected terms; the original's list is not carried over.
    EXPECT_FALSE(rescored.ctcDetectedTerms.has_value());
    EXPECT_EQ(rescored.ctcAppliedTerms, std::vector<std::string>{"Velmora"});
    EXPECT_EQ(rescored.confidence, original.confidence);
    EXPECT_EQ(rescored.duration, original.duration);
    EXPECT_EQ(rescored.processingTime, original.processingTime);
    EXPECT_EQ(rescored.tokenTimings, original.tokenTimings);
    EXPECT_EQ(rescored.performanceMetrics, original.performanceMetrics);
}

} // namespace
} // namespace kestrune
