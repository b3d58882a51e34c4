/*
 * Drives a SlidingWindowAsrManager from loading models to cancel() and checks which windows it
 * decodes, what it reports and what it logs. FrameEchoModels records each window call as a start
 * frame and a sample count, and can be told to block, to fail at a start frame or to emit tokens
 * of a given confidence. Most tests follow one order: load, start, take the update stream, send
 * audio, finish, cancel, then collect the updates. Decoding runs on a worker while audio is sent,
 * so tests that look at a window before finish() first wait for its update or its call. With the
 * default configuration the first window needs 11 + 2 = 13 s of audio and the second 24 s.
 */
#include "ASR/Parakeet/FrameEchoModels.h"
#include "ASR/Parakeet/SlidingWindow/SlidingWindowTestAudio.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/SlidingWindowAsrManager.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace kestrune {
namespace {

using test::FrameEchoModels;
using WindowCall = FrameEchoModels::WindowCall;
using test::drain;
using test::streamSeconds;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// Messages are looked up by this category, which keeps the log lines of other components out of
// the counts.
constexpr std::string_view category = "SlidingWindowASR";

// The first window is padded to whole encoder frames.
std::int64_t aligned(std::int64_t samples) {
    // Rounds up to a multiple of 1280 samples, one frame of 80 ms at 16 kHz. 208000 is 162.5
    // frames and becomes 163 * 1280 = 208640; an exact multiple stays as it is.
    return (samples + 1279) / 1280 * 1280;
}

class SlidingWindowAsrManagerTests : public testing::Test {
protected:
    // Loads the models first because startStreaming() throws without them. The update stream is
    // left to the test, and those that read updates take it before sending audio.
    std::unique_ptr<SlidingWindowAsrManager>
    started(const FrameEchoModels& echo,
            SlidingWindowAsrConfig config = SlidingWindowAsrConfig::defaultConfig()) {
        auto manager = std::make_unique<SlidingWindowAsrManager>(config);
        manager->loadModels(echo.models());
        manager->startStreaming(AudioSource::microphone);
        return manager;
    }

    std::vector<std::string> messages() const { return logs_.sink().messages(category); }

    // Needs the whole message to match; countContaining() below accepts a part, for messages that
    // end in transcript text or an underlying error.
    bool logged(const std::string& message) const {
        const std::vector<std::string> all = messages();
        return std::ranges::find(all, message) != all.end();
    }

    std::size_t countContaining(const std::string& part) const {
        const std::vector<std::string> all = messages();
        return std::size_t(std::ranges::count_if(all, [&](const std::string& message) {
            return message.find(part) != std::string::npos;
        }));
    }

    // googletest builds a new fixture for each test, so the recording is installed once per test.
    // Where a test loops over several managers, the counts cover all of them together.
    const test::RecordingLogSink::Installation logs_ = test::RecordingLogSink::install();
};

TEST_F(SlidingWindowAsrManagerTests, ThirteenSecondsDecodeTheFirstWindowWhileStreaming) {
    const FrameEchoModels echo;
    const auto manager = started(echo);
    const auto updates = manager->transcriptionUpdates();

    // 13 s is the 11 s chunk plus 2 s of right context, or 208000 samples. There is no audio
    // before the stream, so this window has no left context.
    streamSeconds(*manager, 0, 13);
    // Waits for the worker to finish the window, which makes the checks on calls and transcripts
    // below independent of timing.
    const std::optional<SlidingWindowTranscriptionUpdate> first = updates.next();

    ASSERT_TRUE(first.has_value());
    EXPECT_THAT(echo.windowCalls(), ElementsAre(WindowCall{0, aligned(208000)}));
    EXPECT_TRUE(first->isConfirmed);
    EXPECT_FALSE(first->text.empty());
    // Even a window marked confirmed is held as volatile at first. Its text moves to the confirmed
    // transcript when a later confirmed window replaces it.
    EXPECT_EQ(manager->volatileTranscript(), first->text);
    EXPECT_EQ(manager->confirmedTranscript(), "");
}

TEST_F(SlidingWindowAsrManagerTests, FinishFlushesTheRestInChunksWithoutRightContext) {
    const FrameEchoModels echo;
    const auto manager = started(echo);
    const auto updates = manager->transcriptionUpdates();

    // 12 s falls short of the 13 s that the first window needs, so both windows come from
    // finish().
    streamSeconds(*manager, 0, 12);
    const std::string text = manager->finish();

    // [0, 176000), then [144000, 192000): later windows are not aligned.
    EXPECT_THAT(echo.windowCalls(),
                ElementsAre(WindowCall{0, aligned(176000)}, WindowCall{112, 48000}));
    // cancel() ends the update stream, which gives drain() an end to reach. Updates reported
    // before it are still delivered.
    manager->cancel();
    const std::vector<SlidingWindowTranscriptionUpdate> received = drain(updates);
    ASSERT_EQ(received.size(), 2u);
    // The final text joins the window texts with one space.
    EXPECT_EQ(text, received[0].text + " " + received[1].text);
    EXPECT_TRUE(logged("Final transcription: " + std::to_string(text.size()) + " characters"));
}

TEST_F(SlidingWindowAsrManagerTests, TokensOfLaterWindowsMoveToTheStreamsTimeLine) {
    const FrameEchoModels echo;
    const auto manager = started(echo);
    const auto updates = manager->transcriptionUpdates();

    streamSeconds(*manager, 0, 12);
    manager->finish();
    manager->cancel();
    const std::vector<SlidingWindowTranscriptionUpdate> received = drain(updates);
    ASSERT_EQ(received.size(), 2u);

    // Only the last chunk gets the decoder's final pass over its last frame,
    // which repeats the token found there.
    const auto repeats = [](const std::vector<std::int64_t>& ids, std::int64_t id) {
        return std::ranges::count(ids, id) > 1;
    };
    ASSERT_FALSE(received[0].tokenIds.empty());
    ASSERT_FALSE(received[1].tokenIds.empty());
    for (const std::int64_t id : received[0].tokenIds) {
        EXPECT_FALSE(repeats(received[0].tokenIds, id)) << id;
    }
    // The last token of the last window carries the id that the final pass repeats, so it also
    // marks the tokens to leave out of the timing check below.
    const std::int64_t tail = received[1].tokenIds.back();
    EXPECT_TRUE(repeats(received[1].tokenIds, tail));

    // A token's id is the global frame it was emitted on, so every timing
    // lies the same distance from its id once the window's start (112 frames
    // for a start of 144000) has been added. (The very first token cannot
    // start before the stream does, and the final pass's tokens sit on the
    // last frame.)
    ASSERT_GE(received[0].tokenTimings.size(), 2u);
    // The second token serves as reference because the first one's start may be held at the
    // beginning of the stream.
    const TokenTiming& reference = received[0].tokenTimings[1];
    // 0.08 s is the length of one frame: 1280 / 16000. A token with id 150 belongs at 12.0 s plus
    // the common shift.
    const double shift = reference.startTime - double(reference.tokenId) * 0.08;
    for (const SlidingWindowTranscriptionUpdate& update : received) {
        ASSERT_EQ(update.tokenIds.size(), update.tokenTimings.size());
        for (const TokenTiming& timing : update.tokenTimings) {
            if (timing.tokenId == 0 || timing.tokenId == tail) {
                continue;
            }
            EXPECT_NEAR(timing.startTime - double(timing.tokenId) * 0.08, shift, 1e-9)
                << timing.tokenId;
        }
    }
    // The second window starts at sample 144000, and 144000 / 1280 = 112.5 truncates to frame 112.
    // A smaller id would mean that the window's offset had not been added.
    EXPECT_GE(received[1].tokenIds.front(), 112);
    // Tokens already taken from the first window are not repeated.
    EXPECT_GT(received[1].tokenIds.front(), received[0].tokenIds.back());
}

TEST_F(SlidingWindowAsrManagerTests, ConfirmedTextTrailsTheNewestWindowByOne) {
    FrameEchoModels::Options options;
    options.tokensForWindow = [](std::int64_t startFrame) {
        // Windows start at frames 0, 112 and 250, so the limit of 200 gives the first two a
        // confidence above the threshold of 0.85 and the last one a confidence below it.
        return test::EchoTokens{10, startFrame < 200 ? 0.9F : 0.5F};
    };
    const FrameEchoModels echo(options);
    const auto manager = started(echo);
    const auto updates = manager->transcriptionUpdates();

    // 24 s is enough for two windows while streaming: the second chunk ends at 22 s and has its 2
    // s of right context. finish() then decodes the remaining 2 s with their left context, from
    // sample 320000 on.
    streamSeconds(*manager, 0, 24);
    const std::string text = manager->finish();
    manager->cancel();
    const std::vector<SlidingWindowTranscriptionUpdate> received = drain(updates);

    ASSERT_EQ(received.size(), 3u);
    EXPECT_TRUE(received[0].isConfirmed);
    EXPECT_TRUE(received[1].isConfirmed);
    EXPECT_FALSE(received[2].isConfirmed);
    EXPECT_FLOAT_EQ(received[2].confidence, 0.5F);
    // The second window's arrival promoted the first. The third is not confirmed, so it replaces
    // the volatile text without promoting the second, whose text then appears just in the result
    // of finish().
    EXPECT_EQ(manager->confirmedTranscript(), received[0].text);
    EXPECT_EQ(manager->volatileTranscript(), received[2].text);
    EXPECT_THAT(manager->confirmedTranscript(), Not(HasSubstr(received[1].text)));
    EXPECT_EQ(text, received[0].text + " " + received[1].text + " " + received[2].text);
    // The searched part stops at the opening quote because the transcript text follows it.
    EXPECT_EQ(countContaining("VOLATILE (0.5): low confidence - updated volatile '"), 1u);
}

TEST_F(SlidingWindowAsrManagerTests, NothingConfirmsBeforeTheMinimumContext) {
    struct Case {
        int seconds;
        double threshold;
        bool confirmed;
    };
    // Both comparisons include equality: 10 s of audio at exactly the
    // threshold confirms.
    for (const Case& c : {Case{9, 0.5, false}, Case{10, 0.75, true}, Case{10, 0.8, false}}) {
        SCOPED_TRACE(c.seconds);
        FrameEchoModels::Options options;
        options.tokensForWindow = [](std::int64_t) {
            // 0.75 is exact in both float and double, so the comparison with an equal threshold is
            // a true equality. A value such as 0.8 would differ between the two types.
            return test::EchoTokens{10, 0.75F};
        };
        const FrameEchoModels echo(options);
        // The threshold is the second argument; the minimum context stays at the 10 s that
        // custom() fills in.
        const auto manager = started(echo, SlidingWindowAsrConfig::custom(11.0, c.threshold));
        const auto updates = manager->transcriptionUpdates();

        // All lengths stay below 13 s, so nothing decodes before finish(), and they fit one 11 s
        // chunk, which gives exactly one update.
        streamSeconds(*manager, 0, c.seconds);
        manager->finish();
        manager->cancel();
        const std::vector<SlidingWindowTranscriptionUpdate> received = drain(updates);

        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].isConfirmed, c.confirmed);
    }
    // Checked after the loop: each of the three cases leaves its own kind of message, and each
    // kind must occur once over all runs.
    EXPECT_EQ(countContaining("VOLATILE (0.75): insufficient context (9.0s) - updated volatile '"),
              1u);
    EXPECT_EQ(countContaining("VOLATILE (0.75): low confidence"), 1u);
    EXPECT_EQ(countContaining("CONFIRMED (0.75, 10.0s context): promoted to confirmed"), 1u);
}

TEST_F(SlidingWindowAsrManagerTests, StartingChecksTheConfigurationThenTheModels) {
    // The default configuration is valid, so the missing models are what stops this start.
    SlidingWindowAsrManager manager;
    try {
        manager.startStreaming(AudioSource::system);
        ADD_FAILURE() << "started without models";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::notInitialized);
        EXPECT_STREQ(error.what(), "AsrManager not initialized. Call initialize() first.");
    }

    // The contexts and chunk add up to 11 + 2.5 + 2 = 15.5 s, above the 15 s limit; the next
    // manager has a chunk of 0. Neither has models, so getting the configuration error shows that
    // the configuration is checked first.
    SlidingWindowAsrManager tooLong(SlidingWindowAsrConfig{11.0, 1.0, 2.5, 2.0, 10.0, 0.85, {}});
    SlidingWindowAsrManager noChunk(SlidingWindowAsrConfig{0.0, 1.0, 2.0, 2.0, 10.0, 0.85, {}});
    for (SlidingWindowAsrManager* invalid : {&tooLong, &noChunk}) {
        try {
            invalid->startStreaming(AudioSource::microphone);
            ADD_FAILURE() << "started with an invalid configuration";
        } catch (const SlidingWindowAsrError& error) {
            EXPECT_EQ(error.errorCase(), SlidingWindowAsrError::Case::invalidConfiguration);
        }
    }
}

TEST_F(SlidingWindowAsrManagerTests, AfterCleanupTheModelsAreGone) {
    const FrameEchoModels echo;
    const auto manager = started(echo);
    manager->cleanup();
    // The same call succeeded in started(), so the error comes from the models that cleanup()
    // released.
    EXPECT_THROW(manager->startStreaming(AudioSource::microphone), ASRError);
    EXPECT_TRUE(logged("SlidingWindowAsrManager resources cleaned up"));
}

TEST_F(SlidingWindowAsrManagerTests, OnlyTheNewestUpdateStreamReceivesAndCancelEndsIt) {
    const FrameEchoModels echo;
    const auto manager = started(echo);
    const auto first = manager->transcriptionUpdates();
    // Asking again replaces the earlier stream; the two do not both receive updates.
    const auto second = manager->transcriptionUpdates();

    // The replaced stream ends for its reader at once.
    EXPECT_EQ(first.next(), std::nullopt);
    streamSeconds(*manager, 0, 13);
    EXPECT_TRUE(second.next().has_value());

    manager->cancel();
    // The one update was taken above, so the next read finds the end of the stream rather than a
    // waiting update.
    EXPECT_EQ(second.next(), std::nullopt);
    EXPECT_TRUE(logged("SlidingWindowAsrManager cancelled"));
}

TEST_F(SlidingWindowAsrManagerTests, AWindowCancelledWhileDecodingIsNotAFailure) {
    std::stop_source release;
    FrameEchoModels::Options options;
    // Holds each decoding until release is stopped, which keeps the window in flight for as long
    // as the test needs.
    options.blockUntil = release.get_token();
    const FrameEchoModels echo(options);
    const auto manager = started(echo);
    const auto updates = manager->transcriptionUpdates();

    streamSeconds(*manager, 0, 13);
    // Makes sure that the window has reached the model. Without this, cancel() could come before
    // any decoding and the test would not cover the case it is named for.
    echo.waitForWindowCalls(1);
    // Runs on its own thread because the decoding stays held until release is stopped below; a
    // cancel() waiting for it here would never return. The check that follows is an EXPECT on
    // purpose: returning early from an ASSERT would destroy a joinable std::thread, which
    // terminates the process.
    std::thread canceller([&] { manager->cancel(); });
    // cancel() has stopped the worker once it ends the update stream.
    EXPECT_EQ(updates.next(), std::nullopt);
    release.request_stop();
    canceller.join();

    EXPECT_EQ(manager->failedWindowCount(), 0);
    // The abandoned window counts neither as failed nor as processed, and it leaves no text for
    // finish() to return.
    EXPECT_EQ(manager->processedChunks(), 0);
    EXPECT_EQ(countContaining("Model processing error"), 0u);
    EXPECT_EQ(manager->finish(), "");
}

TEST_F(SlidingWindowAsrManagerTests, AFailedWindowIsCountedAndTheNextOneDecodes) {
    FrameEchoModels::Options options;
    // The second window's start frame: 144000 / 1280 = 112.5, truncated to 112. The windows at
    // frames 0 and 250 still decode.
    options.failingStartFrame = 112;
    const FrameEchoModels echo(options);
    const auto manager = started(echo);
    const auto updates = manager->transcriptionUpdates();

    streamSeconds(*manager, 0, 24);
    const std::string text = manager->finish();
    manager->cancel();
    const std::vector<SlidingWindowTranscriptionUpdate> received = drain(updates);

    // The failed window is recorded as a call but yields no update, hence three calls and two
    // updates.
    EXPECT_EQ(echo.windowCalls().size(), 3u);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(manager->failedWindowCount(), 1);
    // The failed window leaves no gap marker and no doubled space; the two remaining texts are
    // joined directly.
    EXPECT_EQ(text, received[0].text + " " + received[1].text);
    EXPECT_EQ(countContaining("Model processing error (window failure #1): Model processing "
                              "failed: "),
              1u);
    EXPECT_TRUE(logged("Recovering from model processing error - resetting decoder state"));
    EXPECT_TRUE(logged("Successfully reset decoder state during error recovery"));
    EXPECT_TRUE(logged("1 window(s) failed during streaming; transcript may be missing segments"));
}

TEST_F(SlidingWindowAsrManagerTests, WhenEveryWindowFailsFinishThrowsTheLastError) {
    FrameEchoModels::Options options;
    options.failingStartFrame = 0;
    const FrameEchoModels echo(options);
    const auto manager = started(echo);

    // 5 s is too short for a window while streaming, so the single window at frame 0 is decoded,
    // and fails, inside finish(). With no successful window to fall back on, finish() throws.
    streamSeconds(*manager, 0, 5);
    try {
        manager->finish();
        ADD_FAILURE() << "finished without a window";
    } catch (const SlidingWindowAsrError& error) {
        EXPECT_EQ(error.errorCase(), SlidingWindowAsrError::Case::modelProcessingFailed);
        EXPECT_THAT(error.what(), HasSubstr("Model processing failed: "));
    }
    EXPECT_TRUE(logged("All 1 window(s) failed to process; throwing last error instead of "
                       "returning an empty transcript"));
}

TEST_F(SlidingWindowAsrManagerTests, AnUnconvertibleBufferIsDroppedAndStreamingGoesOn) {
    const FrameEchoModels echo;
    const auto manager = started(echo);

    streamSeconds(*manager, 0, 6);
    // The buffer itself can be created, as value() succeeds; it is the conversion from a
    // fractional sample rate that fails. Its 2205 samples must not take up any room in the stream.
    manager->streamAudio(
        AudioPCMBuffer::fromChannels(22050.5, {std::vector<float>(2205, 0.25F)}).value());
    // Goes on at second 6, where the good audio stopped, so the stream holds 192000 samples and
    // gives the same two windows as an undisturbed one of 12 s.
    streamSeconds(*manager, 6, 12);
    const std::string text = manager->finish();

    // The flush covers exactly the twelve good seconds.
    EXPECT_THAT(echo.windowCalls(),
                ElementsAre(WindowCall{0, aligned(176000)}, WindowCall{112, 48000}));
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(countContaining("Audio buffer processing error: Audio buffer processing failed: "),
              1u);
    EXPECT_TRUE(logged("Recovering from audio buffer error"));
    // Buffer errors are kept apart from window failures, so a dropped buffer cannot make finish()
    // throw as if decoding had failed.
    EXPECT_EQ(manager->failedWindowCount(), 0);
}

TEST_F(SlidingWindowAsrManagerTests, BuffersSentBeforeTheStartAreDecoded) {
    const FrameEchoModels echo;
    SlidingWindowAsrManager manager;
    manager.loadModels(echo.models());
    // Sent before startStreaming(), so the buffers have to wait in the input until the worker
    // exists. The 3 s are 48000 samples, or 37.5 frames, padded to 48640.
    streamSeconds(manager, 0, 3);
    manager.startStreaming(AudioSource::system);

    EXPECT_FALSE(manager.finish().empty());
    EXPECT_THAT(echo.windowCalls(), ElementsAre(WindowCall{0, aligned(48000)}));
    EXPECT_EQ(manager.source(), AudioSource::system);
    // The input is closed for good: a later buffer is dropped silently.
    manager.streamAudio(test::liveAudio(3, 4));
    // Still the one window that finish() decoded; the late second added none.
    EXPECT_EQ(manager.processedChunks(), 1);
}

TEST_F(SlidingWindowAsrManagerTests, FinishingWithoutAudioGivesTheEmptyText) {
    const FrameEchoModels echo;
    const auto manager = started(echo);
    // Having no windows at all is not a failure: finish() returns the empty text here, and throws
    // when there were windows and all of them failed.
    EXPECT_EQ(manager->finish(), "");
    EXPECT_TRUE(logged("Final transcription: 0 characters"));
    EXPECT_TRUE(echo.windowCalls().empty());
}

TEST_F(SlidingWindowAsrManagerTests, ResetClearsTheTranscriptButKeepsTheRecognizer) {
    const FrameEchoModels echo;
    const auto manager = started(echo);
    streamSeconds(*manager, 0, 13);
    EXPECT_FALSE(manager->finish().empty());
    // The volatile text outlives finish(). Were it already empty here, the checks after reset()
    // would prove nothing.
    ASSERT_FALSE(manager->volatileTranscript().empty());

    manager->reset();

    EXPECT_EQ(manager->volatileTranscript(), "");
    EXPECT_EQ(manager->confirmedTranscript(), "");
    EXPECT_EQ(manager->processedChunks(), 0);
    // No new start is needed to call finish() after a reset, and nothing of the earlier audio is
    // decoded again.
    EXPECT_EQ(manager->finish(), "");
    EXPECT_TRUE(logged("SlidingWindowAsrManager reset for source: microphone"));
    // The recognizer stays: a new start needs no models.
    EXPECT_NO_THROW(manager->startStreaming(AudioSource::system));
}

// Windows of 1 + 2 + 1 s that confirm after 3 s: an utterance of 4 s gives
// one window while it streams and one more when it finishes.
SlidingWindowAsrConfig shortWindows() {
    // The first window is ready at 2 + 1 = 3 s. The next would need 2 + 2 + 1 = 5 s, so for 4 s of
    // audio finish() decodes it from sample 16000 to 64000.
    return SlidingWindowAsrConfig{2.0, 1.0, 1.0, 1.0, 3.0, 0.85, {}};
}

// What a manager makes of one utterance of 4 s: the final text, its
// confirmed and volatile parts and the texts of the updates it reported.
struct UtteranceOutcome {
    std::string finished;
    std::string confirmed;
    std::string pending;
    std::vector<std::string> reported;

    // Compares all four members, so a difference in the reported updates counts even when the
    // final text is the same.
    friend bool operator==(const UtteranceOutcome&, const UtteranceOutcome&) = default;
    // googletest finds this overload by argument-dependent lookup and uses it to print both sides
    // when a comparison fails.
    friend void PrintTo(const UtteranceOutcome& outcome, std::ostream* out) {
        *out << "finished '" << outcome.finished << "', confirmed '" << outcome.confirmed
             << "', volatile '" << outcome.pending << "', " << outcome.reported.size()
             << " update(s)";
    }
};

// Takes the update stream from the caller because it may have been opened before a reset. An
// unread update from the earlier utterance would then show up in reported as an extra entry.
UtteranceOutcome finishUtterance(SlidingWindowAsrManager& manager,
                                 const Channel<SlidingWindowTranscriptionUpdate>& updates) {
    streamSeconds(manager, 0, 4);
    UtteranceOutcome outcome;
    // The transcripts are read once finish() has returned, when both windows are done, and before
    // cancel(), which is needed so that collecting the updates comes to an end.
    outcome.finished = manager.finish();
    outcome.confirmed = manager.confirmedTranscript();
    outcome.pending = manager.volatileTranscript();
    manager.cancel();
    for (const SlidingWindowTranscriptionUpdate& update : drain(updates)) {
        outcome.reported.push_back(update.text);
    }
    return outcome;
}

TEST_F(SlidingWindowAsrManagerTests, AResetDropsTheWindowInFlightSoTheNextUtteranceStartsAfresh) {
    // The reference comes from a manager that was never reset. Its block ends before the attempts
    // begin, so they share nothing with it but the log recording.
    UtteranceOutcome fresh;
    {
        const FrameEchoModels echo;
        const auto manager = started(echo, shortWindows());
        fresh = finishUtterance(*manager, manager->transcriptionUpdates());
    }
    // Rules out an empty comparison: both windows reported, and the second promoted the first into
    // the confirmed text.
    ASSERT_EQ(fresh.reported.size(), 2u);
    ASSERT_FALSE(fresh.confirmed.empty());

    enum class Moment { whileTheWindowDecodes, rightAfterItsUpdate };
    struct Case {
        Moment moment;
        int attempts;
    };
    // A reset held inside the decoding is the same every time; one right
    // after the update races the worker's next step, so it is tried often.
    for (const auto [moment, attempts] :
         {Case{Moment::whileTheWindowDecodes, 10}, Case{Moment::rightAfterItsUpdate, 200}}) {
        for (int attempt = 0; attempt < attempts; ++attempt) {
            SCOPED_TRACE(testing::Message() << int(moment) << " #" << attempt);
            std::stop_source release;
            FrameEchoModels::Options options;
            if (moment == Moment::whileTheWindowDecodes) {
                options.blockUntil = release.get_token();
            }
            const FrameEchoModels echo(options);
            const auto manager = started(echo, shortWindows());
            const auto updates = manager->transcriptionUpdates();

            // The first utterance, of other audio, fills exactly one window,
            // and the reset comes while that window is on its way.
            streamSeconds(*manager, 20, 23);
            // 3 s of audio make the first window ready, and its samples come from seconds 20 to
            // 23, so that any text left over from it would differ from that of the second
            // utterance.
            if (moment == Moment::whileTheWindowDecodes) {
                echo.waitForWindowCalls(1);
                // Called on this thread while the decoding is still held, so reset() has to return
                // without waiting for the window. The decoding ends after the reset, and its late
                // result must be dropped.
                manager->reset();
                release.request_stop();
            } else {
                // Waits for the update, then resets at once, while the worker may still be
                // finishing its bookkeeping for that window.
                ASSERT_TRUE(updates.next().has_value());
                manager->reset();
            }

            // Streams on without another startStreaming(), through the update stream opened before
            // the reset, so both have to survive it. A leftover of text, audio or decoder state
            // would change the outcome, and the ASSERT stops at the first attempt that differs.
            ASSERT_EQ(finishUtterance(*manager, updates), fresh);
        }
    }
}

} // namespace
} // namespace kestrune
