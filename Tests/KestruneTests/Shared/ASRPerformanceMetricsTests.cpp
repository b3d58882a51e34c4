/*
 * Checks the text summary and the JSON form of one metrics record, including the optional GPU
 * value, which the summary prints as N/A and the JSON omits.
 */
#include "Kestrune/Shared/ASRPerformanceMetrics.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

// The values are chosen to show rounding and float conversion. Tests that need a GPU value change
// a copy, since this record is shared.
const ASRPerformanceMetrics sample{
    .preprocessorTime = 0.1234,
    .encoderTime = 1.5,
    .decoderTime = 0.25,
    .totalProcessingTime = 2.0,
    .rtfx = 125.44f,
    .peakMemoryMB = 812.06f,
    .gpuUtilization = std::nullopt,
};

// Times get three decimals and the rest one, so 0.1234 prints as 0.123 and 812.06 as 812.1. There
// is no newline at the end.
TEST(ASRPerformanceMetricsTests, SummaryHasEightFixedLines) {
    EXPECT_EQ(sample.summary(), "Performance Metrics:\n"
                                "- Preprocessor: 0.123s\n"
                                "- Encoder: 1.500s\n"
                                "- Decoder: 0.250s\n"
                                "- Total: 2.000s\n"
                                "- RTFx: 125.4x real-time\n"
                                "- Peak Memory: 812.1 MB\n"
                                "- GPU Utilization: N/A");

    ASRPerformanceMetrics withGpu = sample;
    withGpu.gpuUtilization = 37.5f;
    EXPECT_TRUE(withGpu.summary().ends_with("\n- GPU Utilization: 37.5%"));
}

// Keys come out alphabetically because nlohmann::json sorts them. Simply widening 812.06f to
// double would print about 812.0599976, so the expected text requires a conversion that keeps the
// short decimal.
TEST(ASRPerformanceMetricsTests, JsonLeavesOutAnUnknownGpuAndShowsFloatsAsWritten) {
    EXPECT_EQ(sample.toJson().dump(),
              R"({"decoderTime":0.25,"encoderTime":1.5,"peakMemoryMB":812.06,)"
              R"("preprocessorTime":0.1234,"rtfx":125.44,"totalProcessingTime":2.0})");

    ASRPerformanceMetrics withGpu = sample;
    withGpu.gpuUtilization = 37.5f;
    EXPECT_EQ(withGpu.toJson().at("gpuUtilization"), 37.5);
}

TEST(ASRPerformanceMetricsTests, JsonReadsBackTheSameRecord) {
    EXPECT_EQ(ASRPerformanceMetrics::fromJson(sample.toJson()), sample);
    ASRPerformanceMetrics withGpu = sample;
    // 0.1f has no exact binary form, so this shows that the decimal text conversion returns to the
    // very same float.
    withGpu.gpuUtilization = 0.1f;
    EXPECT_EQ(ASRPerformanceMetrics::fromJson(withGpu.toJson()), withGpu);
}

TEST(ASRPerformanceMetricsTests, MissingOrMistypedRequiredKeyFailsToDecode) {
    for (const char* key : {"preprocessorTime", "encoderTime", "decoderTime", "totalProcessingTime",
                            "rtfx", "peakMemoryMB"}) {
        // A fresh copy for each key leaves exactly one defect per decode.
        nlohmann::json missing = sample.toJson();
        missing.erase(key);
        EXPECT_THROW(ASRPerformanceMetrics::fromJson(missing), nlohmann::json::exception) << key;

        nlohmann::json mistyped = sample.toJson();
        // Text that looks like a number is still rejected.
        mistyped[key] = "1.0";
        EXPECT_THROW(ASRPerformanceMetrics::fromJson(mistyped), nlohmann::json::exception) << key;
    }
    nlohmann::json booleanGpu = sample.toJson();
    // An optional key may be absent, but a present one must be a number.
    booleanGpu["gpuUtilization"] = true;
    EXPECT_THROW(ASRPerformanceMetrics::fromJson(booleanGpu), nlohmann::json::exception);
}

} // namespace
} // namespace kestrune
