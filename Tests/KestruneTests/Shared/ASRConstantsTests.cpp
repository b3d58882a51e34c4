/*
 * Checks the arithmetic that turns sample counts into encoder frames and minimum lengths, the
 * agreement between constants that depend on each other, and the exact token values.
 */
#include "Kestrune/Shared/ASRConstants.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(ASRConstantsTests, EncoderFramesCoverTheSamples) {
    const std::pair<int, int> cases[] = {{0, 0},    {1, 1},        {1280, 1},
                                         {1281, 2}, {240000, 188}, {2560, 2}};
    for (const auto& [samples, frames] : cases) {
        EXPECT_EQ(ASRConstants::calculateEncoderFrames(samples), frames) << samples;
    }
}

TEST(ASRConstantsTests, MinimumSamplesAreThreeTenthsOfASecondTruncated) {
    EXPECT_EQ(ASRConstants::minimumRequiredSamples(16000), 4800);
    EXPECT_EQ(ASRConstants::minimumRequiredSamples(44100), 13230);
    EXPECT_EQ(
        ASRConstants::minimumRequiredSamples(ASRConstants::sampleRate),
        static_cast<int>(ASRConstants::minimumAudioDurationSeconds * ASRConstants::sampleRate));
}

// Each value is recomputed from its factors, so changing one constant alone fails here.
TEST(ASRConstantsTests, DerivedConstantsAgree) {
    EXPECT_EQ(ASRConstants::maxModelSamples,
              static_cast<int>(ASRConstants::maxDurationSeconds * ASRConstants::sampleRate));
    EXPECT_EQ(ASRConstants::samplesPerEncoderFrame,
              ASRConstants::melHopSize * ASRConstants::encoderSubsampling);
    // The cast forces floating-point division; integer division would give 0 for a frame shorter
    // than a second.
    EXPECT_DOUBLE_EQ(ASRConstants::secondsPerEncoderFrame,
                     double(ASRConstants::samplesPerEncoderFrame) / ASRConstants::sampleRate);
}

TEST(ASRConstantsTests, WordBoundaryIsTheThreeByteBlockCharacter) {
    EXPECT_EQ(ASRConstants::sentencePieceWordBoundary, "\xE2\x96\x81");
    // size() counts UTF-8 bytes, so one character gives 3.
    EXPECT_EQ(ASRConstants::sentencePieceWordBoundary.size(), 3u);
    EXPECT_NE(ASRConstants::sentencePieceWordBoundary, "_");
    EXPECT_EQ(ASRConstants::punctuationTokens, (std::array<int, 3>{7883, 7952, 7948}));
}

} // namespace
} // namespace kestrune
