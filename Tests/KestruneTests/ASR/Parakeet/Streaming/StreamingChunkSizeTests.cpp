/*
 * Pins the numbers that tie each streaming chunk size to its model: samples, mel frames,
 * durations, cache size and folder names. One table row per size is run through the free
 * functions, so a changed constant fails under the name of its subdirectory.
 */
#include "Kestrune/ASR/Parakeet/Streaming/StreamingChunkSize.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace streamingChunkSizeTests {

TEST(StreamingChunkSizeTests, EveryGeometryValueOfTheThreeModelSets) {
    struct Row {
        StreamingChunkSize size;
        std::int64_t chunkSamples;
        std::int64_t melFrames;
        std::int64_t durationMs;
        std::string subdirectory;
        std::int64_t validOutputLen;
        std::int64_t preCacheSize;
        std::int64_t shiftSamples;
        std::int64_t frameDurationMs;
        std::string folder;
    };
    // The values depend on each other. At 16 samples per millisecond, 10080 samples make 630 ms,
    // so the 320 size has a longer window than its name says. The shift equals the valid output
    // frames times the frame duration: 4 × 80 ms is 320 ms, or 5120 samples.
    const Row rows[] = {
        {StreamingChunkSize::ms160, 2560, 17, 160, "160ms", 2, 16, 1280, 40,
         "parakeet-eou-streaming/160ms"},
        {StreamingChunkSize::ms320, 10080, 64, 630, "320ms", 4, 9, 5120, 80,
         "parakeet-eou-streaming/320ms"},
        {StreamingChunkSize::ms1280, 20480, 129, 1280, "1280ms", 16, 16, 20480, 80,
         "parakeet-eou-streaming/1280ms"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.subdirectory);
        EXPECT_EQ(chunkSamples(row.size), row.chunkSamples);
        EXPECT_EQ(melFrames(row.size), row.melFrames);
        EXPECT_EQ(durationMs(row.size), row.durationMs);
        EXPECT_EQ(modelSubdirectory(row.size), row.subdirectory);
        EXPECT_EQ(validOutputLen(row.size), row.validOutputLen);
        EXPECT_EQ(preCacheSize(row.size), row.preCacheSize);
        EXPECT_EQ(shiftSamples(row.size), row.shiftSamples);
        EXPECT_EQ(tokenFrameDurationMs(row.size), row.frameDurationMs);
        EXPECT_EQ(folderName(repo(row.size)), row.folder);
    }
    // Fails when a size is added to the list without a row here.
    EXPECT_EQ(allStreamingChunkSizes.size(), std::size(rows));
}

} // namespace streamingChunkSizeTests
} // namespace
} // namespace kestrune
