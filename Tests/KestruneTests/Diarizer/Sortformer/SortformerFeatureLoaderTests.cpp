/*
 * Checks how 16 kHz audio becomes frames of 128 log-mel values and how these are handed out as
 * overlapping chunks. The features are ready once the loader is constructed; each successful
 * next() returns one slice of them with its context and moves startFeat on, until too few frames
 * remain for a full window.
 */
#include "Kestrune/Diarizer/Sortformer/SortformerFeatureLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace kestrune {
namespace {

// Sine of amplitude 0.5 sampled at 16 kHz, so 16000 samples last one second.
std::vector<float> tone(int samples, float frequency) {
    std::vector<float> audio(std::size_t(samples), 0.0F);
    for (int i = 0; i < samples; ++i) {
        audio[std::size_t(i)] =
            0.5F * float(std::sin(2.0 * std::numbers::pi * frequency * i / 16000.0));
    }
    return audio;
}

TEST(SortformerFeatureLoaderTests, OneSecondHandsOutNoChunk) {
    SortformerFeatureLoader loader(SortformerConfig::fastV2_1(), tone(16000, 440.0F));
    EXPECT_EQ(loader.featLength, 101);
    EXPECT_EQ(loader.featSeqLength, 101);
    EXPECT_EQ(loader.featSeq.size(), std::size_t(101) * 128);
    EXPECT_EQ(loader.lc, 8);
    EXPECT_EQ(loader.rc, 56);
    EXPECT_EQ(loader.chunkLen, 48);
    // The first chunk needs 48 frames plus 56 of right context, 104 in all, and only 101 exist.
    EXPECT_EQ(loader.numChunks, 0);
    EXPECT_FALSE(loader.next());
    EXPECT_EQ(loader.startFeat, 0);
}

TEST(SortformerFeatureLoaderTests, TwoSecondsHandOutThreeChunksWithTheirContexts) {
    SortformerFeatureLoader loader(SortformerConfig::fastV2_1(), tone(32000, 440.0F));
    ASSERT_EQ(loader.featLength, 201);
    EXPECT_EQ(loader.numChunks, 3);
    struct Expected {
        int first, end, leftOffset;
    };
    // The core moves by 48 frames: the second chunk starts at 48 - 8 = 40 and ends at 96 + 56 =
    // 152. The first has no left context because nothing precedes it.
    const Expected chunks[] = {{0, 104, 0}, {40, 152, 8}, {88, 200, 8}};
    for (const Expected& expected : chunks) {
        SCOPED_TRACE(expected.first);
        const auto chunk = loader.next();
        ASSERT_TRUE(chunk);
        EXPECT_EQ(chunk->leftOffset, expected.leftOffset);
        EXPECT_EQ(chunk->rightOffset, 56);
        EXPECT_EQ(chunk->chunkLength, expected.end - expected.first);
        const std::vector<float> slice(loader.featSeq.begin() + expected.first * 128,
                                       loader.featSeq.begin() + expected.end * 128);
        EXPECT_EQ(chunk->chunkFeatures, slice);
    }
    EXPECT_FALSE(loader.next());
    EXPECT_EQ(loader.startFeat, 144);
    // Calling again after the end must leave startFeat alone; a fourth chunk would need 144 + 48 +
    // 56 = 248 of the 201 frames.
    EXPECT_FALSE(loader.next());
    EXPECT_EQ(loader.startFeat, 144);
}

TEST(SortformerFeatureLoaderTests, EmptyAudioGivesOneZeroFrameAndNoChunk) {
    SortformerFeatureLoader loader(SortformerConfig::fastV2_1(), {});
    EXPECT_EQ(loader.featLength, 0);
    EXPECT_EQ(loader.featSeqLength, 1);
    EXPECT_EQ(loader.featSeq, std::vector<float>(128, 0.0F));
    EXPECT_EQ(loader.numChunks, 0);
    EXPECT_FALSE(loader.next());
}

TEST(SortformerFeatureLoaderTests, FramesFollowTheSampleCountAndTheFrontEnd) {
    for (const int samples : {1, 159, 160, 4000, 16047, 16048}) {
        SCOPED_TRACE(samples);
        SortformerFeatureLoader loader(SortformerConfig::fastV2_1(),
                                       std::vector<float>(std::size_t(samples), 0.0F));
        // The step falls between the last two sizes: 16159 / 160 + 1 = 101 frames, but 16160 / 160
        // + 1 = 102.
        EXPECT_EQ(loader.featLength, (samples + 112) / 160 + 1);
        EXPECT_EQ(loader.featSeqLength, loader.featLength);
        // Silence sits at the additive floor: ln(0 + 2^-24).
        EXPECT_NEAR(loader.featSeq.front(), -16.635532F, 1e-4F);
    }
    // A 1 kHz tone is loudest in the band around 1 kHz: the 128 bands spread
    // evenly over the mel scale from 0 to 8 kHz put it near band 42.
    SortformerFeatureLoader loader(SortformerConfig::fastV2_1(), tone(16000, 1000.0F));
    // Frame 50 is the middle one of 101, away from the edges of the audio.
    const auto frame = loader.featSeq.begin() + 50 * 128;
    const auto loudest = std::max_element(frame, frame + 128) - frame;
    EXPECT_GE(loudest, 39);
    EXPECT_LE(loudest, 45);
}

} // namespace
} // namespace kestrune
