/*
 * Checks that the shared bucket picker and those of SenseVoice and Paraformer give the same answer
 * for each frame count.
 */
#include "Kestrune/ASR/Paraformer/ParaformerConfig.h"
#include "Kestrune/ASR/SenseVoice/SenseVoiceConfig.h"
#include "Kestrune/ASR/Shared/EncoderBuckets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace kestrune {
namespace {

TEST(EncoderBucketsTests, TheSmallestBucketThatHoldsTheFramesIsPicked) {
    // Limits are inclusive: 128 frames stay in 128, while 129 move to 256. Counts past the largest
    // bucket, such as 5000, get 1800, so a result can be smaller than the input.
    const std::vector<std::pair<std::int64_t, std::int64_t>> cases{
        {0, 128},    {100, 128},   {128, 128},   {129, 256},   {512, 512},
        {513, 1024}, {1024, 1024}, {1500, 1800}, {1800, 1800}, {5000, 1800},
    };
    for (const auto& [frames, bucket] : cases) {
        EXPECT_EQ(EncoderBuckets::pick(frames), bucket) << frames << " frames";
        EXPECT_EQ(SenseVoiceConfig::pickBucket(frames), bucket) << frames << " frames";
        EXPECT_EQ(ParaformerConfig::pickEncoderBucket(frames), bucket) << frames << " frames";
    }
}

} // namespace
} // namespace kestrune
