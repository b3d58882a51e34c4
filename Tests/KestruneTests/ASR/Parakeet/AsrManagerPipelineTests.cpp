/*
 * Exercises the steps of AsrManager for a single audio window: frame alignment, the front end, the
 * encoder inputs and the decoding. Most tests build a set of echo models, wrap it with
 * quietManager() and push one full-length window through runWindow(), then read the tokens, the
 * recorded calls or the error. The shared array cache is global state, so quietManager() resets
 * it, and tests can count its arrays to see whether a window gave its own back. A manager made
 * later in the same test resets that count again.
 */
#include "ASR/Parakeet/FrameEchoModels.h"
#include "Kestrune/ASR/Parakeet/AsrManager.h"
#include "Kestrune/ML/Memory/MLArrayCache.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace asrManagerPipelineTests {

using test::FrameEchoModels;
using testing::Contains;
using testing::IsEmpty;

// The shape under which the cache files the window arrays. A count for another shape or data type
// would not see them.
const std::vector<std::int64_t> windowShape{1, FrameEchoModels::window};

// A manager that starts no background work of its own, so the shared array
// cache holds exactly what the prewarm of its (joined) creator left: five
// window arrays.
std::unique_ptr<AsrManager> quietManager(const AsrModels& models, ASRConfig config = {}) {
    // Arrays left by earlier tests would be counted too, so the cache is emptied before the
    // creator fills it.
    ml::sharedMLArrayCache().clear();
    const AsrManager creator(std::move(config), models);
    // The creator is destroyed on return and the clone lives on. Its prewarm has ended by then, so
    // the cache count is stable when a test reads it.
    return creator.makeWorkerClone();
}

// The samples always fill the whole window, and length alone says how much of it is real audio.
// Passing 16000 therefore stands for one second followed by padding, though the ramp goes on
// behind it.
AsrManager::InferenceResult runWindow(AsrManager& manager, std::optional<std::int64_t> length,
                                      std::optional<Language> language = std::nullopt,
                                      const std::stop_token& stopToken = {}) {
    // A fresh state for each call keeps the last token of one window from influencing the next, so
    // two runs on the same manager can be compared.
    TdtDecoderState state = TdtDecoderState::make(2);
    const std::vector<float> samples = FrameEchoModels::rampSamples(FrameEchoModels::window);
    return manager.executeMLInferenceWithTimings(samples, length, std::nullopt, state, 0, false, 0,
                                                 language, std::nullopt, std::nullopt, stopToken);
}

TEST(AsrManagerPipelineTests, FrameAlignmentPadsToWholeFramesWithinOneWindow) {
    struct Case {
        std::size_t count;
        std::int64_t alignedLength;
    };
    // A frame is 1280 samples, so 1281 samples round up to 2 frames, or 2560. The count 239360 is
    // exactly 187 frames. One sample more would need 188 frames, or 240640 samples, which is over
    // the 240000 of a window, so such lengths stay as they are.
    for (const Case& entry : {Case{0, 0}, Case{1, 1280}, Case{1280, 1280}, Case{1281, 2560},
                              Case{239360, 239360}, Case{239361, 239361}, Case{240000, 240000}}) {
        // The samples are not zero, so they can be told apart from the zeros added behind them.
        const std::vector<float> samples(entry.count, 0.5F);

        const AsrManager::FrameAlignedAudio aligned = AsrManager::frameAlignedAudio(samples, true);
        EXPECT_EQ(aligned.frameAlignedLength, entry.alignedLength) << entry.count;
        // Has to stop the test on a mismatch, because the two checks below step through
        // aligned.samples by entry.count and would run past a shorter vector.
        ASSERT_EQ(aligned.samples.size(), std::size_t(entry.alignedLength)) << entry.count;
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), aligned.samples.begin()));
        EXPECT_TRUE(std::all_of(aligned.samples.begin() + std::ptrdiff_t(entry.count),
                                aligned.samples.end(), [](float value) { return value == 0; }));

        // With alignment off, both the samples and the length come back untouched, also for counts
        // that are not whole frames.
        const AsrManager::FrameAlignedAudio unchanged =
            AsrManager::frameAlignedAudio(samples, false);
        EXPECT_EQ(unchanged, (AsrManager::FrameAlignedAudio{samples, std::int64_t(entry.count)}));
    }
}

TEST(AsrManagerPipelineTests, TheFrameCountComesFromTheOriginalLength) {
    const FrameEchoModels echo;
    const std::unique_ptr<AsrManager> manager = quietManager(echo.models());

    const AsrManager::InferenceResult padded = runWindow(*manager, std::nullopt);
    // 240000 / 1280 is 187.5, rounded up to 188 frames, so the last index the joint network sees
    // is 187.
    EXPECT_EQ(padded.encoderSequenceLength, 188);
    EXPECT_EQ(*echo.jointFrames().rbegin(), 187);

    // A second set of models, so that the frames recorded for the full window do not mix with
    // those of the short one.
    const FrameEchoModels second;
    const std::unique_ptr<AsrManager> other = quietManager(second.models());
    const AsrManager::InferenceResult oneSecond = runWindow(*other, 16000);
    // 16000 / 1280 is 12.5, which gives 13 frames, 0 to 12. Decoding stops there although the
    // window holds 188, and of the token frames only 0 and 10 lie in that range.
    EXPECT_EQ(*second.jointFrames().rbegin(), 12);
    EXPECT_EQ(oneSecond.hypothesis.ySequence, (std::vector<int>{0, 10}));
}

TEST(AsrManagerPipelineTests, EncoderInputsComeFromThePreprocessorInputWhenItsOutputLacksThem) {
    FrameEchoModels::Options options;
    // The preprocessor returns mel and mel_length only, so this input has to be taken from what
    // was fed into the preprocessor.
    options.extraEncoderInputs = {"audio_length"};
    const FrameEchoModels echo(options);
    const std::unique_ptr<AsrManager> manager = quietManager(echo.models());
    // The echo gives a token on every tenth frame: 0, 10 and so on up to 180 make 19 within 188
    // frames.
    EXPECT_EQ(runWindow(*manager, std::nullopt).hypothesis.ySequence.size(), 19u);

    // Neither name exists in the preprocessor's output or input. Only the first one is reported.
    options.extraEncoderInputs = {"speaker", "zone"};
    const FrameEchoModels missing(options);
    const std::unique_ptr<AsrManager> failing = quietManager(missing.models());
    try {
        runWindow(*failing, std::nullopt);
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
        EXPECT_EQ(error.message(), "Missing required encoder input: speaker. Available inputs: "
                                   "mel, mel_length, fallback inputs: audio_length, audio_signal");
    }
    // The window's array went back to the cache.
    EXPECT_EQ(ml::sharedMLArrayCache().cachedCount(windowShape, ml::MLMultiArrayDataType::float32),
              5u);
}

TEST(AsrManagerPipelineTests, AStopEndsTheWindowBeforeTheFrontEndRuns) {
    const FrameEchoModels echo;
    const std::unique_ptr<AsrManager> manager = quietManager(echo.models());
    std::stop_source stop;
    // Requested before the call, so the window must end at a check that comes ahead of the first
    // model.
    stop.request_stop();

    EXPECT_THROW(runWindow(*manager, std::nullopt, std::nullopt, stop.get_token()),
                 CancellationError);

    EXPECT_THAT(echo.windowCalls(), IsEmpty());
    EXPECT_EQ(ml::sharedMLArrayCache().cachedCount(windowShape, ml::MLMultiArrayDataType::float32),
              5u);
}

TEST(AsrManagerPipelineTests, ALanguageHintIsIgnoredAndLoggedOutsideVersionThree) {
    struct Case {
        AsrModelVersion version;
        std::string logged;
    };
    for (const Case& entry :
         {Case{AsrModelVersion::v2, "Ignoring `language` hint: script filtering requires the v3 "
                                    "joint decoder; loaded model is v2."},
          Case{AsrModelVersion::tdtJa,
               "Ignoring `language` hint for tdtJa: TokenLanguageFilter currently supports "
               "Latin/Cyrillic only; Japanese output is always kept."}}) {
        FrameEchoModels::Options options;
        options.version = entry.version;
        const FrameEchoModels echo(options);
        const std::unique_ptr<AsrManager> manager = quietManager(echo.models());
        // The tokens without a hint are the reference. This run comes before the sink is
        // installed, so the message checked below can only stem from the hinted run.
        const std::vector<int> withoutHint = runWindow(*manager, 16000).hypothesis.ySequence;
        const auto logs = test::RecordingLogSink::install();

        const AsrManager::InferenceResult hinted = runWindow(*manager, 16000, Language::german);

        // The hint is dropped, not refused: the transcription goes on and gives the same tokens.
        EXPECT_EQ(hinted.hypothesis.ySequence, withoutHint);
        EXPECT_THAT(logs.sink().messages("ASR"), Contains(entry.logged));
    }
}

} // namespace asrManagerPipelineTests
} // namespace
} // namespace kestrune
