#include "Kestrune/ASR/Parakeet/Unified/StreamingUnifiedAsrManager.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/TemporaryTestFolder.h"
#include "UnifiedTestModels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {
namespace {

using test::UnifiedTestModels;
using WindowCall = UnifiedTestModels::WindowCall;

// The loader writes to loads_ through the captured fixture pointer, so a manager has to stay local
// to the test body.
class StreamingUnifiedAsrManagerTests : public testing::Test {
protected:
    void SetUp() override {
        folder_ = test::temporaryTestFolder("models");
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        UnifiedTestModels::writeVocabulary(folder_ / "vocab.json");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // A loaded recognizer over the test models; every model load is
    // recorded with its file name and configuration.
    std::unique_ptr<StreamingUnifiedAsrManager>
    loadedManager(const UnifiedTestModels& models,
                  UnifiedEncoderPrecision precision = UnifiedEncoderPrecision::int8,
                  std::optional<ml::MLModelConfiguration> configuration = std::nullopt) {
        // The models are captured by copy while the tests read windowCalls from their own object,
        // so copies have to share one call record.
        auto loader = [this, models](const std::filesystem::path& file,
                                     const ml::MLModelConfiguration& settings) {
            const std::string name = file.filename().string();
            // emplace keeps the first configuration seen under a name. With two managers in one
            // test, the shared model files still show the first load; the encoder's name differs
            // by precision and gets its own entry.
            loads_.emplace(name, settings);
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
        auto manager = std::make_unique<StreamingUnifiedAsrManager>(
            configuration, UnifiedTestModels::config(), precision, loader);
        manager->loadModelsFrom(folder_);
        return manager;
    }

    // One token per frame, with endFrame excluded. Ids step by 4, so expectedText(0, 3) is "t0 t4
    // t8".
    static std::string expectedText(std::int64_t firstFrame, std::int64_t endFrame) {
        std::string text;
        for (std::int64_t frame = firstFrame; frame < endFrame; ++frame) {
            text +=
                (text.empty() ? "t" : " t") + std::to_string(UnifiedTestModels::tokenId(frame, 0));
        }
        return text;
    }

    std::filesystem::path folder_;
    std::map<std::string, ml::MLModelConfiguration> loads_;
};

TEST_F(StreamingUnifiedAsrManagerTests, LoadsTheEncoderOfItsPrecisionAndTheRestOnTheCpu) {
    const ml::MLModelConfiguration cpuOnly{.computeUnits = ml::MLComputeUnits::cpuOnly};
    const ml::MLModelConfiguration all{.computeUnits = ml::MLComputeUnits::all,
                                       .allowLowPrecisionAccumulationOnGPU = true};
    const UnifiedTestModels models;
    // The caller asks for all compute units, yet the int8 encoder is held to the CPU and Neural
    // Engine. Only the fp16 encoder below takes the caller's configuration unchanged.
    const auto int8 = loadedManager(models, UnifiedEncoderPrecision::int8, all);
    EXPECT_EQ(loads_.at("parakeet_unified_preprocessor.mlmodelc"), cpuOnly);
    EXPECT_EQ(loads_.at("parakeet_unified_decoder.mlmodelc"), cpuOnly);
    EXPECT_EQ(loads_.at("parakeet_unified_joint_decision_single_step.mlmodelc"), cpuOnly);
    EXPECT_EQ(loads_.at("parakeet_unified_encoder_streaming_70_13_13_int8.mlmodelc"),
              ml::MLModelConfiguration{.computeUnits = ml::MLComputeUnits::cpuAndNeuralEngine});

    const auto fp16 = loadedManager(models, UnifiedEncoderPrecision::fp16, all);
    EXPECT_EQ(loads_.at("parakeet_unified_encoder_streaming_70_13_13.mlmodelc"), all);
    EXPECT_EQ(fp16->displayName(), "Parakeet Unified 0.6B (2080ms)");
}

TEST_F(StreamingUnifiedAsrManagerTests, NothingRunsBeforeLoading) {
    StreamingUnifiedAsrManager manager(std::nullopt, UnifiedTestModels::config(),
                                       UnifiedEncoderPrecision::int8);
    // A silent return reaches ADD_FAILURE, and an exception of another type escapes the handler
    // and fails the test as well.
    for (const auto& call : {std::function<void()>([&] { manager.processBufferedAudio(); }),
                             std::function<void()>([&] { manager.finish(); })}) {
        try {
            call();
            ADD_FAILURE() << "ran without models";
        } catch (const ASRError& error) {
            EXPECT_EQ(error.errorCase(), ASRError::Case::notInitialized);
        }
    }
}

TEST_F(StreamingUnifiedAsrManagerTests, FirstWindowHoldsBackItsLookAheadUntilFinish) {
    const UnifiedTestModels models;
    const auto manager = loadedManager(models);
    std::vector<std::string> partials;
    manager->setPartialTranscriptCallback(
        [&](const std::string& text) { partials.push_back(text); });

    // One sample short of 26 frames (26 * 1280 = 33280), so no window may run yet.
    manager->appendSamples(UnifiedTestModels::rampSamples(33279));
    manager->processBufferedAudio();
    EXPECT_TRUE(models.windowCalls().empty());

    manager->appendSamples(UnifiedTestModels::rampSamples(1, 33279));
    manager->processBufferedAudio();
    EXPECT_EQ(models.windowCalls(), (std::vector<WindowCall>{{0, 33280}}));
    // The last 13 of the 26 frames serve only as look-ahead, so the text stops after frame 12.
    EXPECT_EQ(manager->getPartialTranscript(), expectedText(0, 13));
    EXPECT_EQ(partials, std::vector<std::string>{expectedText(0, 13)});

    // The final window brings no new audio and decodes the 13 frames held back.
    EXPECT_EQ(manager->finish(), expectedText(0, 26));
    EXPECT_EQ(models.windowCalls(), (std::vector<WindowCall>{{0, 33280}, {0, 33280}}));
    EXPECT_EQ(manager->processedChunks(), 2);

    // Finished: more audio waits for a reset.
    manager->appendSamples(UnifiedTestModels::rampSamples(50000, 33280));
    manager->processBufferedAudio();
    // The 50000 late samples would fill three more windows of 16640, so the count would rise if
    // the finished state were ignored.
    EXPECT_EQ(models.windowCalls().size(), 2U);
    EXPECT_EQ(manager->finish(), expectedText(0, 26));
}

TEST_F(StreamingUnifiedAsrManagerTests, LongStreamDecodesEveryFrameOnceAndResetRepeatsIt) {
    const UnifiedTestModels models;
    const auto manager = loadedManager(models);
    // Eleven windows complete while streaming, the last ending at frame 156 (199680 samples). They
    // decode frames 0 to 142; finish has to add 143 to 156.
    const std::vector<float> audio = UnifiedTestModels::rampSamples(200000);
    std::string first;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // 7000 is a multiple of neither the 1280 sample frame nor the 16640 sample step, so pieces
        // end in mid-frame. The last piece has 4000 samples.
        for (std::size_t at = 0; at < audio.size(); at += 7000) {
            const std::size_t end = std::min(audio.size(), at + 7000);
            manager->appendSamples(
                std::vector<float>(audio.begin() + long(at), audio.begin() + long(end)));
            manager->processBufferedAudio();
        }
        // 200000 samples reach into frame 156.
        const std::string text = manager->finish();
        EXPECT_EQ(text, expectedText(0, 157));
        // The comparison below only tells something in round 1, where state surviving the reset
        // would change the text.
        if (round == 0) {
            first = text;
        }
        EXPECT_EQ(text, first);
        manager->reset();
        EXPECT_EQ(manager->getPartialTranscript(), "");
    }
}

TEST_F(StreamingUnifiedAsrManagerTests, FinishWithoutAudioRunsNoModel) {
    const UnifiedTestModels models;
    const auto manager = loadedManager(models);
    EXPECT_EQ(manager->finish(), "");
    EXPECT_TRUE(models.windowCalls().empty());
}

TEST_F(StreamingUnifiedAsrManagerTests, TimingsOfTwoTokensOnOneFrameAreHandedOverOnce) {
    // Frames 0 to 3 give 1, 2, 1 and 0 tokens. An id is four times the frame plus the position
    // within it, hence 0, 4, 5 and 8.
    const UnifiedTestModels models = UnifiedTestModels::with([](auto& o) {
        o.tokensAt = [](std::int64_t frame) {
            return frame == 1 ? 2 : (frame < 3 ? 1 : 0);
        };
    });
    const auto manager = loadedManager(models);
    manager->appendSamples(UnifiedTestModels::rampSamples(5000));
    EXPECT_EQ(manager->finish(), "t0 t4 t5 t8");
    const std::vector<TokenTiming> timings = manager->consumeTokenTimings();
    ASSERT_EQ(timings.size(), 4U);
    // The timing keeps the leading space of the token, which the text from finish drops at its
    // start.
    EXPECT_EQ(timings[0], (TokenTiming{" t0", 0, 0.0, 0.08, 0.0F}));
    // The first token of frame 1 ends where the second one starts.
    EXPECT_DOUBLE_EQ(timings[1].startTime, 0.08);
    EXPECT_DOUBLE_EQ(timings[1].endTime, 0.08);
    EXPECT_EQ(timings[2].tokenId, 5);
    EXPECT_DOUBLE_EQ(timings[2].endTime, 0.16);
    EXPECT_DOUBLE_EQ(timings[3].startTime, 0.16);
    EXPECT_TRUE(manager->consumeTokenTimings().empty());
}

TEST_F(StreamingUnifiedAsrManagerTests, DecodingResumesAfterMoreFailedWindowsThanItsContext) {
    // Every window that starts at frame 0 fails: the first six.
    const UnifiedTestModels models =
        UnifiedTestModels::with([](auto& o) { o.failingStartFrames = {0}; });
    const auto manager = loadedManager(models);
    // 133120 samples are 104 frames: seven windows, ending at frames 26, 39, 52, 65, 78, 91 and
    // 104. A window spans at most 70 + 13 + 13 = 96 frames, so the first six start at 0 and the
    // seventh at 104 - 96 = 8.
    manager->appendSamples(UnifiedTestModels::rampSamples(133120));
    int failures = 0;
    // A failed window has to count as used, so that the next call moves on. If it were tried
    // again, this loop would not end.
    while (true) {
        try {
            manager->processBufferedAudio();
            break;
        } catch (const std::exception&) {
            ++failures;
        }
    }
    EXPECT_EQ(failures, 6);
    // The window from frame 8 decodes from its own first frame on.
    EXPECT_EQ(manager->getPartialTranscript(), expectedText(8, 91));
    // 13 more frames complete one window. It adds only frames 91 to 103, so the catching up from
    // frame 8 happens once.
    manager->appendSamples(UnifiedTestModels::rampSamples(16640, 133120));
    manager->processBufferedAudio();
    EXPECT_EQ(manager->getPartialTranscript(), expectedText(8, 104));
}

TEST_F(StreamingUnifiedAsrManagerTests, UnreadableVocabularyLeavesWindowsWithoutOutput) {
    // The temporary stream closes at the end of this statement, so the broken content is on disk
    // before loading reads it.
    std::ofstream(folder_ / "vocab.json") << "not json";
    const UnifiedTestModels models;
    // loadedManager would destroy the manager when loading throws; building it here keeps it for
    // checking the state after the failed load.
    std::unique_ptr<StreamingUnifiedAsrManager> manager;
    auto loader = [models](const std::filesystem::path& file, const ml::MLModelConfiguration&) {
        const std::string name = file.filename().string();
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
    manager = std::make_unique<StreamingUnifiedAsrManager>(
        std::nullopt, UnifiedTestModels::config(), UnifiedEncoderPrecision::int8, loader);
    EXPECT_ANY_THROW(manager->loadModelsFrom(folder_));
    // 49920 samples are 39 frames, enough for two windows. The models stay usable after the failed
    // load, so both windows run and count, but they yield no text.
    manager->appendSamples(UnifiedTestModels::rampSamples(49920));
    manager->processBufferedAudio();
    EXPECT_EQ(manager->processedChunks(), 2);
    EXPECT_EQ(manager->getPartialTranscript(), "");
    try {
        manager->finish();
        ADD_FAILURE() << "finished without a vocabulary";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::notInitialized);
    }
}

} // namespace
} // namespace kestrune
