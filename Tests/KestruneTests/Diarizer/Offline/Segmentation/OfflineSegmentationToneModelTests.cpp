/*
 * Runs OfflineSegmentationProcessor::process on a TorchScript model loaded from disk, with
 * synthetic tones in place of voices. The suite writes the model to a temporary folder once, each
 * test loads it from there, and the folder is removed after the last test. The tests fill a 16 kHz
 * buffer, process it with the default configuration and check speaker weights in the resulting
 * windows.
 */
#include "Kestrune/Diarizer/Offline/Segmentation/OfflineSegmentationProcessor.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/Shared/Audio/ArrayAudioSampleSource.h"
#include "OfflineDiarizerTestModels.h"
#include "TorchTestModelWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <span>

namespace kestrune::test {
namespace {

using testing::ElementsAre;

// Segmentation with the TorchScript stand-in that hears one tone per speaker.
class OfflineSegmentationToneModelTests : public testing::Test {
protected:
    static std::filesystem::path folder() {
        // The process id keeps test processes running at the same time from overwriting or
        // deleting each other's model.
        return std::filesystem::temp_directory_path() /
               ("kestrune-tone-segmentation-" + std::to_string(::getpid()));
    }
    static void SetUpTestSuite() {
        writeTorchTestModel(folder(), OfflineDiarizerTestModels::segmentation());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder()); }

    static ml::MLModel model() { return ml::MLModel::load(folder()); }

    // Adds speaker k's tone at amplitude 0.5 from second `from` to second `to`.
    static void addTone(std::vector<float>& samples, int speaker, double from, double to) {
        // Tones are added to what is already there, so overlapping speakers sound together. The
        // buffer must reach second `to`, as the index is not checked.
        const double frequency = OfflineDiarizerTestModels::speakerTones[speaker];
        for (auto i = std::size_t(from * 16000); i < std::size_t(to * 16000); ++i) {
            samples[i] +=
                0.5f * float(std::sin(2 * std::numbers::pi * frequency * double(i) / 16000.0));
        }
    }

    // The weights of the frame at `seconds` into window `chunk`.
    static std::span<const float> at(const SegmentationOutput& output, std::size_t chunk,
                                     double seconds) {
        // Rounds down to a frame index: 1.5 s divided by 10 / 589 s is 88.35, so frame 88. The
        // time must stay below the 10 s window, and the output must outlive the returned span.
        return output.speakerWeights[chunk][std::size_t(seconds / output.frameDuration)];
    }
};

TEST_F(OfflineSegmentationToneModelTests, HearsEachSpeakerWhereItsToneSounds) {
    std::vector<float> samples(16000 * 12, 0.0f);
    addTone(samples, 0, 0.0, 3.0);
    addTone(samples, 1, 5.0, 7.0);
    addTone(samples, 2, 6.0, 9.0);
    const ArrayAudioSampleSource source(samples);
    const SegmentationOutput output =
        OfflineSegmentationProcessor().process(source, model(), OfflineDiarizerConfig());

    EXPECT_EQ(output.numChunks, 6);
    EXPECT_EQ(output.numFrames, 589);
    EXPECT_DOUBLE_EQ(output.frameDuration, 10.0 / 589.0);
    EXPECT_THAT(at(output, 0, 1.5), ElementsAre(1, 0, 0));
    EXPECT_THAT(at(output, 0, 4.0), ElementsAre(0, 0, 0));
    EXPECT_THAT(at(output, 0, 5.5), ElementsAre(0, 1, 0));
    EXPECT_THAT(at(output, 0, 6.5), ElementsAre(0, 1, 1));
    EXPECT_THAT(at(output, 0, 8.0), ElementsAre(0, 0, 1));
    // The window starting at 4 s hears the same at times 4 s earlier.
    EXPECT_THAT(at(output, 2, 2.5), ElementsAre(0, 1, 1));
    // 0.5 s into this window is 4.5 s into the recording, in the gap between the first two tones.
    EXPECT_THAT(at(output, 2, 0.5), ElementsAre(0, 0, 0));
    // Past the end of the recording every frame is silent.
    EXPECT_THAT(at(output, 5, 9.0), ElementsAre(0, 0, 0));
}

TEST_F(OfflineSegmentationToneModelTests, NaNSamplesGiveSilenceRatherThanAFailure) {
    // Two seconds are exactly one step, so there is one window: 32000 NaN samples followed by 8 s
    // of zeros.
    std::vector<float> samples(16000 * 2, std::numeric_limits<float>::quiet_NaN());
    const ArrayAudioSampleSource source(samples);
    const SegmentationOutput output =
        OfflineSegmentationProcessor().process(source, model(), OfflineDiarizerConfig());
    ASSERT_EQ(output.numChunks, 1);
    for (const std::span<const float> weights : output.speakerWeights[0]) {
        ASSERT_THAT(weights, ElementsAre(0, 0, 0));
    }
}

} // namespace
} // namespace kestrune::test
