/*
 * Pins the default values of the two diarizer configurations and the texts of the errors, so that
 * a changed default or message shows up as a failing test. The configurations are checked field by
 * field, and DiarizerConfig also by its positional order. Errors are checked both for the fixed
 * descriptions and for the one case that carries a caller's message.
 */
#include "Kestrune/Diarizer/Core/DiarizerConfig.h"
#include "Kestrune/Diarizer/Sortformer/SortformerConfig.h"
#include "Kestrune/Shared/Errors/DiarizerError.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kestrune {
namespace {

TEST(DiarizerDefaultsTests, OnlineDiarizerStartsWithItsWrittenDefaults) {
    const DiarizerConfig config = DiarizerConfig::defaults();
    EXPECT_EQ(config, DiarizerConfig());
    // Compared exactly, so the literals need their f suffix: 0.7 as a double is not equal to 0.7f.
    EXPECT_EQ(config.clusteringThreshold, 0.7f);
    EXPECT_EQ(config.minSpeechDuration, 1.0f);
    EXPECT_EQ(config.minEmbeddingUpdateDuration, 2.0f);
    EXPECT_EQ(config.minSilenceGap, 0.5f);
    EXPECT_EQ(config.numClusters, -1);
    EXPECT_EQ(config.minActiveFramesCount, 10.0f);
    EXPECT_FALSE(config.debugMode);
    EXPECT_EQ(config.chunkDuration, 10.0f);
    EXPECT_EQ(config.chunkOverlap, 0.0f);
}

TEST(DiarizerDefaultsTests, ConfigurationTakesItsNineFieldsInOrder) {
    // The eight numbers all differ from one another and from the defaults, so two swapped fields
    // or an ignored initializer would fail one of the checks below.
    const DiarizerConfig config{0.5f, 2.0f, 3.0f, 0.25f, 4, 12.0f, true, 5.0f, 1.0f};
    EXPECT_EQ(config.clusteringThreshold, 0.5f);
    EXPECT_EQ(config.minSpeechDuration, 2.0f);
    EXPECT_EQ(config.minEmbeddingUpdateDuration, 3.0f);
    EXPECT_EQ(config.minSilenceGap, 0.25f);
    EXPECT_EQ(config.numClusters, 4);
    EXPECT_EQ(config.minActiveFramesCount, 12.0f);
    EXPECT_TRUE(config.debugMode);
    EXPECT_EQ(config.chunkDuration, 5.0f);
    EXPECT_EQ(config.chunkOverlap, 1.0f);
    EXPECT_NE(config, DiarizerConfig::defaults());
}

TEST(DiarizerDefaultsTests, ErrorsCarryTheirDescriptions) {
    using Case = DiarizerError::Case;
    // processingFailed is left out because its description depends on a message; it has its own
    // test below.
    const std::pair<Case, const char*> cases[] = {
        {Case::notInitialized, "Diarization system not initialized. Call initialize() first."},
        {Case::modelDownloadFailed, "Failed to download required models."},
        {Case::modelCompilationFailed, "Failed to compile TorchScript models."},
        {Case::embeddingExtractionFailed, "Failed to extract speaker embedding from audio."},
        {Case::invalidAudioData, "Invalid audio data provided."},
        {Case::memoryAllocationFailed, "Failed to allocate CPU-aligned memory."},
        {Case::invalidArrayBounds, "Array bounds exceeded for zero-copy view."},
    };
    for (const auto& [errorCase, text] : cases) {
        const DiarizerError error(errorCase);
        // Wrapped in a string so that the characters are compared; two const char pointers would
        // be compared by address.
        EXPECT_EQ(std::string(error.what()), text);
        EXPECT_EQ(error.errorCase(), errorCase);
        EXPECT_TRUE(error.message().empty());
    }
}

TEST(DiarizerDefaultsTests, ProcessingFailureCarriesItsMessage) {
    const DiarizerError error = DiarizerError::processingFailed("abc");
    // what() holds the prefix and the message together, while message() returns only the part that
    // was passed in.
    EXPECT_EQ(std::string(error.what()), "Processing failed: abc");
    EXPECT_EQ(error.errorCase(), DiarizerError::Case::processingFailed);
    EXPECT_EQ(error.message(), "abc");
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
