/*
 * Checks the shape, layout and values of the log-mel features that AudioMelSpectrogram computes
 * from sample vectors. Frame counts and padding are tested first, then the building blocks, window
 * and filterbank, against their formulas, and then whole spectrograms of silence and pure tones.
 * The three compute methods are compared with one another, since they hold the same features in
 * different layouts. Two counts run through the tests: melLength is the number of frames that hold
 * audio, and numFrames is the number stored, so indexing into the flat vectors has to use
 * numFrames.
 */
#include "Kestrune/Shared/Audio/AudioMelSpectrogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace kestrune {
namespace {

using PaddingMode = AudioMelSpectrogram::PaddingMode;
using LogFloorMode = AudioMelSpectrogram::LogFloorMode;

// Samples have amplitude 0.5, and the phase is computed from the index, so no rounding error
// builds up over long signals.
std::vector<float> sine(int count, double frequency, double sampleRate = 16000) {
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        samples[std::size_t(index)] =
            float(0.5 * std::sin(2 * std::numbers::pi * frequency * index / sampleRate));
    }
    return samples;
}

TEST(AudioMelSpectrogramTest, FrameCountsFollowTheLayoutAndPadding) {
    AudioMelSpectrogram mel;
    const std::vector<float> second(16000, 0.1F);

    const AudioMelSpectrogram::FlatResult centred = mel.computeFlatTransposed(second);
    // Centred audio gets a frame at sample 0 and one after each hop of 160: 16000 / 160 + 1 = 101.
    EXPECT_EQ(centred.melLength, 101);
    EXPECT_EQ(centred.numFrames, 101);
    EXPECT_EQ(centred.mel.size(), 101U * 128U);
    EXPECT_EQ(mel.computeFlat(second).melLength, 101);

    const std::vector<float> window(400, 0.1F);
    // Pre-padded audio is taken as it is, so 400 samples fill exactly one window of 400, and the
    // 300 below fill none.
    EXPECT_EQ(mel.computeFlatTransposed(window, 0, PaddingMode::prePadded).melLength, 1);
    const AudioMelSpectrogram::FlatResult tooShort =
        mel.computeFlatTransposed(std::vector<float>(300, 0.1F), 0, PaddingMode::prePadded);
    // No frame fits, yet one column of zeros is stored. Callers have to look at melLength, not
    // numFrames, to learn that there is no audio.
    EXPECT_EQ(tooShort.melLength, 0);
    EXPECT_EQ(tooShort.numFrames, 1);
    EXPECT_EQ(tooShort.mel, std::vector<float>(128, 0.0F));

    // The last argument sets the frame count outright: centring 400 samples would otherwise give
    // 400 / 160 + 1 = 3 frames.
    const AudioMelSpectrogram::FlatResult expected =
        mel.computeFlatTransposed(window, 0, PaddingMode::center, 7);
    EXPECT_EQ(expected.melLength, 7);
    EXPECT_EQ(expected.mel.size(), 7U * 128U);
}

TEST(AudioMelSpectrogramTest, EmptyAudioGivesOneColumnOfZerosEverywhere) {
    AudioMelSpectrogram mel;
    for (const AudioMelSpectrogram::FlatResult& result :
         {mel.computeFlat({}), mel.computeFlatTransposed({})}) {
        EXPECT_EQ(result.mel, std::vector<float>(128, 0.0F));
        EXPECT_EQ(result.melLength, 0);
        EXPECT_EQ(result.numFrames, 1);
    }
    // The nested layout has no placeholder column: for empty audio its outer vector is empty and
    // must not be indexed.
    const AudioMelSpectrogram::Matrix matrix = mel.compute({});
    EXPECT_TRUE(matrix.mel.empty());
    EXPECT_EQ(matrix.melLength, 0);
}

TEST(AudioMelSpectrogramTest, PaddingToAMultipleLeavesTheExtraFramesZero) {
    // 101 frames rounded up to a multiple of 16 are 112. The values 0 and -3 are raised to 1,
    // which adds no frames.
    for (const int padTo : {16, 0, -3}) {
        AudioMelSpectrogram mel(16000, 128, 512, 160, 400, 0.97F, padTo);
        const std::vector<float> audio = sine(16000, 440);
        const int expectedFrames = padTo == 16 ? 112 : 101;
        EXPECT_EQ(mel.padTo(), std::max(padTo, 1));

        const AudioMelSpectrogram::FlatResult flat = mel.computeFlat(audio);
        ASSERT_EQ(flat.numFrames, expectedFrames) << padTo;
        ASSERT_EQ(flat.melLength, 101);
        const AudioMelSpectrogram::FlatResult transposed = mel.computeFlatTransposed(audio);
        ASSERT_EQ(transposed.numFrames, expectedFrames);
        for (int band = 0; band < 128; ++band) {
            for (int frame = 0; frame < expectedFrames; ++frame) {
                // The same value sits at two places: with 112 frames, band 2 of frame 5 is at 2 *
                // 112 + 5 = 229 here and at 5 * 128 + 2 = 642 in the transposed layout.
                const float melMajor = flat.mel[std::size_t(band * expectedFrames + frame)];
                const float frameMajor = transposed.mel[std::size_t(frame * 128 + band)];
                // Frames from melLength onwards are padding and hold a plain 0, not the logarithm
                // of the floor that silence would give.
                if (frame >= 101) {
                    ASSERT_EQ(melMajor, 0.0F);
                    ASSERT_EQ(frameMajor, 0.0F);
                } else {
                    // Both layouts hold the same values.
                    ASSERT_FLOAT_EQ(melMajor, frameMajor) << band << " " << frame;
                }
            }
        }
    }
}

TEST(AudioMelSpectrogramTest, WindowsAreSymmetricOrPeriodic) {
    const std::vector<float> symmetric = AudioMelSpectrogram::createHannWindow(400, false);
    EXPECT_EQ(symmetric[0], 0.0F);
    EXPECT_EQ(symmetric[399], 0.0F);
    // The symmetric window spreads over 399 steps, so its true peak lies between samples 199 and
    // 200 and neither reaches 1 exactly. The periodic one spreads over 400 steps and peaks on
    // sample 200.
    EXPECT_NEAR(symmetric[200], 1.0F, 1e-4);
    const std::vector<float> periodic = AudioMelSpectrogram::createHannWindow(400, true);
    EXPECT_EQ(periodic[0], 0.0F);
    EXPECT_EQ(periodic[200], 1.0F);
    EXPECT_TRUE(AudioMelSpectrogram::createHannWindow(0, true).empty());
    // A symmetric window of one sample would divide by a length of 0, so this size is a case of
    // its own with the value 1.
    EXPECT_EQ(AudioMelSpectrogram::createHannWindow(1, false), std::vector<float>{1.0F});
    EXPECT_EQ(AudioMelSpectrogram().getHannWindow(), symmetric);
}

TEST(AudioMelSpectrogramTest, SilenceGivesTheLogOfTheFloor) {
    struct Case {
        LogFloorMode mode;
        float floor;
        bool periodic;
    };
    // Silence has no energy, so adding the floor and clamping to it both leave the floor itself:
    // log(0x1p-24) is about -16.6 and log(1e-10) about -23.0.
    for (const Case& item : {Case{LogFloorMode::additive, 0x1p-24F, false},
                             Case{LogFloorMode::clamped, 1e-10F, true}}) {
        // Padding to a multiple of 1 adds no zero frames, so the loop below can expect the same
        // value everywhere.
        AudioMelSpectrogram mel(16000, 40, 512, 160, 400, 0.0F, 1, item.floor, item.mode,
                                item.periodic);
        const AudioMelSpectrogram::FlatResult result =
            mel.computeFlatTransposed(std::vector<float>(1600, 0.0F));
        ASSERT_GT(result.melLength, 0);
        for (const float value : result.mel) {
            ASSERT_FLOAT_EQ(value, std::log(item.floor));
        }
    }
}

TEST(AudioMelSpectrogramTest, FilterbankIsTriangularOverTheSlaneyScale) {
    const std::vector<std::vector<float>> filterbank =
        AudioMelSpectrogram::createMelFilterbank(512, 128, 16000, 0, 8000);
    ASSERT_EQ(filterbank.size(), 128U);
    // A real transform of 512 points has 512 / 2 + 1 = 257 distinct bins.
    ASSERT_EQ(filterbank[0].size(), 257U);
    for (const std::vector<float>& row : filterbank) {
        // Each band rises to one peak and falls again; Slaney's area
        // normalisation makes the peak 2 / (right - left) in Hz.
        const auto peak = std::max_element(row.begin(), row.end());
        // The range ends at peak + 1 so that the peak itself is part of the rising side.
        EXPECT_TRUE(std::is_sorted(row.begin(), peak + 1));
        EXPECT_TRUE(std::is_sorted(peak, row.end(), std::greater<>()));
        EXPECT_GE(*std::min_element(row.begin(), row.end()), 0.0F);
    }
    // The first band peaks below bin 1 (31.25 Hz), which sits on its falling
    // edge; bands below 1 kHz are 200/3 Hz per mel apart.
    const float melMax = 15.000001F + std::log(8.0F) / 0.068751775F;
    // 128 triangles need 129 equal steps between 0 and melMax. The first band starts at 0 Hz,
    // peaks at about 23.4 Hz and ends at about 46.8 Hz.
    const float centre = (melMax * 1.0F / 129.0F) * 66.666664F;
    const float right = (melMax * 2.0F / 129.0F) * 66.666664F;
    // Peak height times the share of the falling edge that is left at 31.25 Hz: about 0.0428 *
    // 0.664 = 0.0284.
    EXPECT_FLOAT_EQ(filterbank[0][1], (2.0F / right) * (right - 31.25F) / (right - centre));
    EXPECT_EQ(filterbank[0][0], 0.0F);
}

TEST(AudioMelSpectrogramTest, ToneEnergyLandsInTheBandOfItsFrequency) {
    AudioMelSpectrogram mel(16000, 80, 512, 160, 400, 0.0F);
    const std::vector<std::vector<float>> filterbank = mel.getFilterbank();
    // 1000 Hz falls exactly on bin 32, so the tone's energy is centred on one bin.
    const int bin = int(std::lround(1000.0 * 512 / 16000));
    int expectedBand = 0;
    for (int band = 0; band < 80; ++band) {
        // Finds the band that weighs this bin most. The strict comparison keeps the lower band on
        // a tie.
        if (filterbank[std::size_t(band)][std::size_t(bin)] >
            filterbank[std::size_t(expectedBand)][std::size_t(bin)]) {
            expectedBand = band;
        }
    }
    const AudioMelSpectrogram::FlatResult result = mel.computeFlatTransposed(sine(8000, 1000));
    // A frame from the middle, 25 of 51, sees none of the padding at either end of the audio.
    const int frame = result.melLength / 2;
    const auto row = result.mel.begin() + frame * 80;
    EXPECT_EQ(int(std::max_element(row, row + 80) - row), expectedBand);
}

TEST(AudioMelSpectrogramTest, LastSampleOnlyChangesTheFirstPreEmphasisedSample) {
    AudioMelSpectrogram mel(16000, 64, 512, 160, 512, 0.97F);
    const std::vector<float> audio = sine(3200, 300);
    const AudioMelSpectrogram::FlatResult withoutHistory = mel.computeFlat(audio, 0.0F);
    // Pre-emphasis subtracts 0.97 times the previous sample, so the second argument changes the
    // first sample by 0.776 and leaves the later ones alone.
    const AudioMelSpectrogram::FlatResult withHistory = mel.computeFlat(audio, 0.8F);
    const int frames = withoutHistory.numFrames;
    // Frames far from the first sample see the same signal.
    for (int band = 0; band < 64; ++band) {
        // Frame 10 is centred on sample 1600 and its window of 512 begins at 1344, well clear of
        // sample 0.
        EXPECT_FLOAT_EQ(withoutHistory.mel[std::size_t(band * frames + 10)],
                        withHistory.mel[std::size_t(band * frames + 10)]);
    }
    bool firstFrameDiffers = false;
    for (int band = 0; band < 64; ++band) {
        // One differing band is enough, so the results are gathered with an or instead of being
        // asserted one by one.
        firstFrameDiffers |= withoutHistory.mel[std::size_t(band * frames)] !=
                             withHistory.mel[std::size_t(band * frames)];
    }
    EXPECT_TRUE(firstFrameDiffers);
}

TEST(AudioMelSpectrogramTest, PlainLayoutMatchesTheFlatLayoutOnCentredAudio) {
    // With a window as long as the transform and no pre-emphasis, the plain
    // layout of audio padded by hand equals the centred flat layout.
    AudioMelSpectrogram mel(16000, 32, 256, 100, 256, 0.0F, 1, 1e-10F, LogFloorMode::clamped);
    const std::vector<float> audio = sine(2000, 700);
    // Half a transform, 128 zeros, on either side is what centring adds. The 2,256 samples then
    // hold (2256 - 256) / 100 + 1 = 21 frames, as many as 2000 / 100 + 1.
    std::vector<float> padded(128, 0.0F);
    padded.insert(padded.end(), audio.begin(), audio.end());
    padded.insert(padded.end(), 128, 0.0F);

    const AudioMelSpectrogram::Matrix plain = mel.compute(padded);
    const AudioMelSpectrogram::FlatResult flat = mel.computeFlat(audio);
    ASSERT_EQ(plain.melLength, flat.melLength);
    for (int band = 0; band < 32; ++band) {
        for (int frame = 0; frame < flat.melLength; ++frame) {
            // The nested layout is indexed by a leading dimension read at 0, then band, then
            // frame.
            ASSERT_NEAR(plain.mel[0][std::size_t(band)][std::size_t(frame)],
                        flat.mel[std::size_t(band * flat.numFrames + frame)], 1e-3);
        }
    }
}

} // namespace
} // namespace kestrune
