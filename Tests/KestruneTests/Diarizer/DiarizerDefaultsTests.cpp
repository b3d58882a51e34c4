#include "Kestrune/Diarizer/Core/DiarizerConfig.h"
#include "Kestrune/Diarizer/Core/DiarizerError.h"
#include "Kestrune/Diarizer/Sortformer/SortformerConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {

TEST(DiarizerDefaultsTests, OnlineDiarizerStartsWithItsWrittenDefaults) {
    const DiarizerConfig config;
    EXPECT_EQ(config.clusteringThreshold, 0.7f);
    EXPECT_EQ(config.minSpeechDuration, 1.0f);
    EXPECT_EQ(config.minEmbeddingUpdateDuration, 2.0f);
    EXPECT_EQ(config.minSilenceGap, 0.5f);
    EXPECT_EQ(config.minActiveFramesCount, 10.0f);
    EXPECT_EQ(config.chunkDuration, 10.0f);
    EXPECT_EQ(config.numClusters, -1);
}

TEST(DiarizerDefaultsTests, ErrorsCarryTheirDescriptions) {
    EXPECT_EQ(std::string(DiarizerError(DiarizerError::Case::memoryAllocationFailed).what()),
              "Failed to allocate CPU-aligned memory.");
    EXPECT_EQ(std::string(DiarizerError(DiarizerError::Case::invalidArrayBounds).what()),
              "Array bounds exceeded for zero-copy view.");
}

TEST(DiarizerDefaultsTests, SortformerConfigStartsWithTheFastLayout) {
    const SortformerConfig config;
    EXPECT_FALSE(config.modelVariant);
    EXPECT_EQ(config.chunkLen, 6);
    EXPECT_EQ(config.fifoLen, 40);
    EXPECT_EQ(config.spkcacheLen, 188);
    EXPECT_EQ(config.spkcacheUpdatePeriod, 31);
    EXPECT_EQ(config.melWindow, 400);
    EXPECT_EQ(config.predScoreThreshold, 0.25f);
    EXPECT_EQ(config.maxIndex, 99999);
}

} // namespace
} // namespace kestrune
