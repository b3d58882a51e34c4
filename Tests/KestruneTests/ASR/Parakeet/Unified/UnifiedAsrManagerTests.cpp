/*
 * Checks batch recognition, where samples collect in a buffer and finish does the decoding: it
 * cuts them into overlapping windows, merges the results and reports the text through the
 * callback. processBufferedAudio starts no work here. A successful finish empties the buffer, a
 * failed one keeps it, and transcribe works beside it. Token ids follow the frame number, so a
 * merge that drops or doubles a frame changes the text.
 */
#include "Kestrune/ASR/Parakeet/Unified/UnifiedAsrManager.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/TemporaryTestFolder.h"
#include "UnifiedTestModels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using test::UnifiedTestModels;
using WindowCall = UnifiedTestModels::WindowCall;

// 15 seconds at 16 kHz are 240000 samples, or 187.5 frames of 1280. Rounded down to whole frames,
// that is 187 * 1280 = 239360.
constexpr std::int64_t window = 239360;

TEST(UnifiedBatchLayoutTests, WindowsOfWholeFramesOverlappingByTwoSeconds) {
    const UnifiedBatchLayout layout{UnifiedConfig::catalogue()};
    EXPECT_EQ(layout.windowSamples(), window);
    EXPECT_EQ(layout.overlapSamples(), 32000);
    // 207360 samples are exactly 162 frames, so later windows also begin on a frame boundary.
    const std::int64_t stride = window - 32000;
    struct Case {
        std::int64_t total;
        std::vector<std::int64_t> starts;
    };
    // One sample past the window already needs a second start. For 480000 samples the second
    // window ends at 446720, so a third starts at 414720.
    for (const Case& testCase :
         {Case{0, {}}, Case{1, {0}}, Case{window, {0}}, Case{window + 1, {0, stride}},
          Case{480000, {0, stride, 2 * stride}}}) {
        SCOPED_TRACE(testCase.total);
        EXPECT_EQ(layout.chunkStarts(testCase.total), testCase.starts);
    }
    UnifiedConfig slow = UnifiedConfig::catalogue();
    // A frame stays 1280 samples at the lower rate: 15 seconds are 120000 samples, cut to 93
    // frames, and 2 seconds are 16000, cut to 12 frames.
    slow.sampleRate = 8000;
    const UnifiedBatchLayout slowLayout{slow};
    EXPECT_EQ(slowLayout.windowSamples(), 119040);
    EXPECT_EQ(slowLayout.overlapSamples(), 15360);
}

class UnifiedAsrManagerTests : public testing::Test {
protected:
    void SetUp() override {
        folder_ = test::temporaryTestFolder("models");
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        UnifiedTestModels::writeVocabulary(folder_ / "vocab.json");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::unique_ptr<UnifiedAsrManager> loadedManager(const UnifiedTestModels& models) {
        auto loader = [this, models](const std::filesystem::path& file,
                                     const ml::MLModelConfiguration&) {
            const std::string name = file.filename().string();
            // A list, unlike a map, also records the order of loading.
            loaded_.push_back(name);
            if (name == "parakeet_unified_preprocessor.mlmodelc") {
                return models.preprocessor();
            }
            if (name == "parakeet_unified_decoder.mlmodelc") {
                return models.decoder();
            }
            if (name == "parakeet_unified_joint_decision_single_step.mlmodelc") {
                return models.jointDecision();
            }
            return models.encoder(name);
        };
        auto manager = std::make_unique<UnifiedAsrManager>(
            std::nullopt, UnifiedTestModels::config(), UnifiedEncoderPrecision::int8, loader);
        manager->loadModelsFrom(folder_);
        return manager;
    }

    // An input of 240000 samples holds a full window of 239360 with half a frame to spare.
    static UnifiedTestModels offlineModels() {
        return UnifiedTestModels::with([](auto& options) { options.inputSamples = 240000; });
    }

    static std::string expectedText(std::int64_t endFrame) {
        std::string text;
        for (std::int64_t frame = 0; frame < endFrame; ++frame) {
            text +=
                (text.empty() ? "t" : " t") + std::to_string(UnifiedTestModels::tokenId(frame, 0));
        }
        return text;
    }

    std::filesystem::path folder_;
    std::vector<std::string> loaded_;
};

TEST_F(UnifiedAsrManagerTests, OneWindowUpToItsLengthAndTwoBeyond) {
    const UnifiedTestModels models = offlineModels();
    const auto manager = loadedManager(models);
    // Index 1 ties this check to the load order: the encoder is the second model loaded.
    EXPECT_EQ(loaded_[1], "parakeet_unified_encoder_int8.mlmodelc");
    std::vector<std::string> results;
    manager->setPartialTranscriptCallback(
        [&](const std::string& text) { results.push_back(text); });

    manager->appendSamples(UnifiedTestModels::rampSamples(window));
    manager->processBufferedAudio();
    EXPECT_TRUE(models.windowCalls().empty());
    EXPECT_EQ(manager->finish(), expectedText(187));
    EXPECT_EQ(models.windowCalls(), (std::vector<WindowCall>{{0, window}}));

    models.clearCalls();
    // The first finish emptied the buffer, so this ramp starts again at frame 0. The extra sample
    // opens frame 187, and the second window gets 239361 - 207360 = 32001 samples.
    manager->appendSamples(UnifiedTestModels::rampSamples(window + 1));
    // The second window starts at frame 162; the overlap is merged away.
    EXPECT_EQ(manager->finish(), expectedText(188));
    EXPECT_EQ(models.windowCalls(), (std::vector<WindowCall>{{0, window}, {162, 32001}}));
    // One callback per finish, with the merged text, and none for the single windows.
    EXPECT_EQ(results, (std::vector<std::string>{expectedText(187), expectedText(188)}));
    EXPECT_EQ(manager->getPartialTranscript(), expectedText(188));
}

TEST_F(UnifiedAsrManagerTests, FinishWithoutAudioRunsNoModel) {
    const UnifiedTestModels models = offlineModels();
    const auto manager = loadedManager(models);
    std::vector<std::string> results;
    manager->setPartialTranscriptCallback(
        [&](const std::string& text) { results.push_back(text); });
    EXPECT_EQ(manager->finish(), "");
    EXPECT_TRUE(models.windowCalls().empty());
    // The callback still fires once, with empty text.
    EXPECT_EQ(results, std::vector<std::string>{""});
}

TEST_F(UnifiedAsrManagerTests, FailedFinishKeepsTheAudioForARetry) {
    const UnifiedTestModels models = offlineModels();
    const auto manager = loadedManager(models);
    manager->appendSamples(UnifiedTestModels::rampSamples(window + 1));
    // The setter reaches the models the manager already holds. Frame 162 starts the second window,
    // so the failure comes after the first one was decoded, and that partial result must not show.
    models.setFailingStartFrames({162});
    EXPECT_ANY_THROW(manager->finish());
    EXPECT_EQ(manager->getPartialTranscript(), "");
    models.setFailingStartFrames({});
    EXPECT_EQ(manager->finish(), expectedText(188));
    // The recognized samples are gone.
    EXPECT_EQ(manager->finish(), "");
}

TEST_F(UnifiedAsrManagerTests, TranscribeLeavesTheBufferAlone) {
    const UnifiedTestModels models = offlineModels();
    const auto manager = loadedManager(models);
    // Two frames stay buffered while a separate clip of one frame is transcribed. If transcribe
    // used or cleared the buffer, finish could not return "t0 t4".
    manager->appendSamples(UnifiedTestModels::rampSamples(2560));
    EXPECT_EQ(manager->transcribe(UnifiedTestModels::rampSamples(1280)), "t0");
    EXPECT_EQ(manager->getPartialTranscript(), "");
    EXPECT_EQ(manager->finish(), "t0 t4");
    manager->reset();
    EXPECT_EQ(manager->getPartialTranscript(), "");
}

TEST_F(UnifiedAsrManagerTests, NoVocabularyMeansNotInitialized) {
    UnifiedAsrManager manager(std::nullopt, UnifiedConfig::catalogue(),
                              UnifiedEncoderPrecision::int8);
    EXPECT_EQ(manager.displayName(), "Parakeet Unified 0.6B (offline 15s batch)");
    // Without models this returns quietly, as it runs nothing. finish throws although the buffer
    // is empty, so it must check for loading before it checks for audio.
    manager.processBufferedAudio();
    try {
        manager.finish();
        ADD_FAILURE() << "finished without models";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::notInitialized);
    }
}

} // namespace
} // namespace kestrune
