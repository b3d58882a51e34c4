/*
 * Pins the default values of the recognizer and decoder settings and the lower limit the
 * constructor puts on the chunk concurrency.
 */
#include "Kestrune/ASR/ASRConfig.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(ASRConfigTests, DefaultsHoldTheRecognizerValues) {
    const ASRConfig& config = ASRConfig::defaults();
    EXPECT_EQ(config.sampleRate, 16000);
    EXPECT_EQ(config.tdtConfig, TdtConfig::defaults());
    EXPECT_EQ(config.encoderHiddenSize, 1024);
    EXPECT_EQ(config.parallelChunkConcurrency, 4);
    EXPECT_TRUE(config.streamingEnabled);
    EXPECT_EQ(config.streamingThreshold, 480000);
    EXPECT_TRUE(config.melChunkContext);
    EXPECT_FALSE(config.dualDecodeArbitration);

    // The comparison above only shows that both defaults agree; these lines fix the actual
    // numbers.
    const TdtConfig& tdt = TdtConfig::defaults();
    EXPECT_TRUE(tdt.includeTokenDuration);
    EXPECT_EQ(tdt.maxSymbolsPerStep, 10);
    EXPECT_EQ(tdt.durationBins, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(tdt.blankId, 8192);
    EXPECT_EQ(tdt.boundarySearchFrames, 20);
    EXPECT_EQ(tdt.maxTokensPerChunk, 150);
    EXPECT_EQ(tdt.consecutiveBlankLimit, 5);
}

TEST(ASRConfigTests, ConcurrencyBelowOneIsRaisedToOne) {
    const std::pair<std::int64_t, std::int64_t> cases[] = {{0, 1}, {-3, 1}, {1, 1}, {8, 8}};
    for (const auto& [given, held] : cases) {
        // Apart from the decoder settings, the arguments differ from the defaults, so a
        // constructor that kept a default instead would fail below. The first value of a pair is
        // passed in and the second is expected: -3 becomes 1, while 8 stays 8.
        const ASRConfig config(22050, TdtConfig::defaults(), 512, given, false, 7, false, true);
        EXPECT_EQ(config.parallelChunkConcurrency, held) << given;
        EXPECT_EQ(config.sampleRate, 22050);
        EXPECT_EQ(config.encoderHiddenSize, 512);
        EXPECT_FALSE(config.streamingEnabled);
        EXPECT_EQ(config.streamingThreshold, 7);
        EXPECT_FALSE(config.melChunkContext);
        EXPECT_TRUE(config.dualDecodeArbitration);
    }
}

} // namespace
} // namespace kestrune
