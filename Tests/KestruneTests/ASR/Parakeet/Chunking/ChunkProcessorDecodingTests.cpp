/*
 * Tests the regular path of a long transcription through AsrManager: cutting into chunks, sharing
 * them among workers, merging at the seams, and ending in failure or a stop. Echo models emit
 * frame numbers as tokens and record the windows they read, so the merged ids show what was lost
 * or doubled. Several tests take the progress stream before the call and drain it afterwards,
 * because the result or error of the call must also show in how the stream ends.
 */
#include "ASR/Parakeet/FrameEchoModels.h"
#include "Kestrune/ASR/Parakeet/AsrManager.h"
#include "Kestrune/ASR/Parakeet/Chunking/ChunkProcessor.h"
#include "Kestrune/ML/MLModelError.h"
#include "Kestrune/Shared/Audio/ArrayAudioSampleSource.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace chunkProcessorDecodingTests {

using test::FrameEchoModels;
using testing::ElementsAre;

// Every value of a progress stream up to its end, and the error it ended with.
struct DrainedStream {
    std::vector<double> values;
    // Stays null when the stream ends without an error.
    std::exception_ptr error;
};

// Waits for further values until the stream ends, so it returns only for a session that is
// finished or will be.
DrainedStream drain(const Channel<double>& stream) {
    DrainedStream drained;
    try {
        // The condition tests whether there is a value, not what it is, so a progress of 0.0 does
        // not end the loop.
        while (const std::optional<double> value = stream.next()) {
            drained.values.push_back(*value);
        }
    } catch (...) {
        drained.error = std::current_exception();
    }
    return drained;
}

std::vector<std::int64_t> tokenIds(const ASRResult& result) {
    std::vector<std::int64_t> ids;
    for (const TokenTiming& timing : *result.tokenTimings) {
        ids.push_back(timing.tokenId);
    }
    return ids;
}

ASRConfig withConcurrency(std::int64_t workers) {
    ASRConfig config;
    config.parallelChunkConcurrency = workers;
    return config;
}

TEST(ChunkProcessorDecodingTests, TwentySecondsDecodeAsTwoChunksMergedAtTheSeam) {
    const FrameEchoModels echo;
    AsrManager manager(ASRConfig{}, echo.models());
    // Taken before the call, because the session ends with the call and asking again later opens a
    // new one.
    const Channel<double> progress = manager.transcriptionProgressStream();
    TdtDecoderState state = TdtDecoderState::make(2);
    // A mark that a decode writing to the caller's state would overwrite.
    state.lastToken = 42;

    const ASRResult result =
        manager.transcribe(FrameEchoModels::rampSamples(320000), state, std::nullopt);

    // Chunk 0 reads [0, 238,080); chunk 1 starts at 206,080 and reads one
    // frame of context from 204,800 to the end.
    EXPECT_THAT(echo.windowCalls(), ElementsAre(FrameEchoModels::WindowCall{0, 238080},
                                                FrameEchoModels::WindowCall{160, 115200}));
    // Between them the chunks decode every frame of the recording and
    // nothing past its end (frame 249 is the last, partly filled one).
    const std::set<std::int64_t> frames = echo.jointFrames();
    EXPECT_EQ(*frames.begin(), 0);
    EXPECT_LE(*frames.rbegin(), 249);
    // Frames 0 to 249 make 250 in all, so one frame at most may be missing.
    EXPECT_GE(frames.size(), 249u);
    // Chunk 1's tokens land one frame after their source frame (offset 161
    // for local frame 1 = global frame 161), and the seam keeps one copy.
    const std::vector<std::int64_t> ids = tokenIds(result);
    // Chunk 0 covers frames 0 to 185 and chunk 1 starts at 161, so 170 and 180 are decoded twice
    // and must each appear once.
    EXPECT_THAT(ids, ElementsAre(0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140,
                                 150, 160, 170, 180, 190, 200, 210, 220, 230, 240));
    EXPECT_EQ(result.duration, 20.0);
    EXPECT_GE(result.processingTime, 0.0);
    EXPECT_FALSE(result.performanceMetrics.has_value());
    // The caller's decoder state is left alone.
    EXPECT_EQ(state.lastToken, 42);

    const DrainedStream drained = drain(progress);
    // The middle value is the end of chunk 0 as a share of the recording, 0.744.
    EXPECT_THAT(drained.values, ElementsAre(0.0, 238080.0 / 320000.0, 1.0));
    EXPECT_EQ(drained.error, nullptr);
}

TEST(ChunkProcessorDecodingTests, ThePoolHasOneWorkerPerConcurrencyAndOnlyTheCallerWithoutModels) {
    const FrameEchoModels echo;
    struct Case {
        std::int64_t concurrency;
        bool loaded;
        // The pool size in the log line, or empty where no pool is expected.
        std::string logged;
    };
    for (const Case& entry :
         {Case{0, true, "1"}, Case{1, true, "1"}, Case{4, true, "4"}, Case{4, false, ""}}) {
        const auto logs = test::RecordingLogSink::install();
        AsrManager manager(withConcurrency(entry.concurrency));
        if (entry.loaded) {
            manager.loadModels(echo.models());
        }
        // Ten samples are far less than one chunk, so the pool of four shows that its size follows
        // the concurrency and not the audio.
        const ChunkProcessor processor(
            std::make_shared<ArrayAudioSampleSource>(std::vector<float>(10)), 10);

        // The concurrency is raised to 1 here by the test, so the case with 0 asks for a pool of
        // one.
        const std::optional<ChunkProcessor::WorkerPool> pool =
            processor.makeWorkerPool(manager, std::max<std::int64_t>(entry.concurrency, 1));

        if (entry.logged.empty()) {
            EXPECT_FALSE(pool.has_value());
            continue;
        }
        ASSERT_TRUE(pool.has_value());
        EXPECT_EQ(pool->workers.size(), std::stoul(entry.logged));
        // The caller takes the first place itself, so a pool of four has three workers besides it.
        EXPECT_EQ(pool->workers.front(), &manager);
        EXPECT_THAT(logs.sink().messages("ChunkProcessor"),
                    ElementsAre("ChunkProcessor using worker pool of size " + entry.logged));
    }
}

TEST(ChunkProcessorDecodingTests, EveryWorkerCountGivesTheSameTranscript) {
    std::vector<std::int64_t> first;
    for (const std::int64_t workers : {1, 2, 4}) {
        const FrameEchoModels echo;
        AsrManager manager(withConcurrency(workers), echo.models());
        TdtDecoderState state = TdtDecoderState::make(2);

        // 60 s: five chunks, more than the smaller pools have slots.
        const ASRResult result =
            manager.transcribe(FrameEchoModels::rampSamples(960000), state, std::nullopt);

        // Starts are 206,080 samples apart, which puts the fifth chunk at 824,320, and it reaches
        // the end at 960,000.
        EXPECT_EQ(echo.windowCalls().size(), 5u) << workers;
        const std::vector<std::int64_t> ids = tokenIds(result);
        // Several workers may finish chunks out of order, and the merge still has to follow the
        // recording.
        EXPECT_TRUE(std::ranges::is_sorted(ids)) << workers;
        EXPECT_EQ(ids.back(), 740) << workers;
        // The run with one worker sets the transcript that the runs with two and four are held to.
        if (first.empty()) {
            first = ids;
        }
        EXPECT_EQ(ids, first) << workers;
    }
}

TEST(ChunkProcessorDecodingTests, AFailingChunkFailsTheCallAndItsProgressStream) {
    FrameEchoModels::Options options;
    // Chunk 1's window begins at frame 160, its frame of context, so chunk 0 succeeds and chunk 1
    // fails.
    options.failingStartFrame = 160;
    const FrameEchoModels echo(options);
    AsrManager manager(ASRConfig{}, echo.models());
    const Channel<double> progress = manager.transcriptionProgressStream();
    TdtDecoderState state = TdtDecoderState::make(2);

    EXPECT_THROW(manager.transcribe(FrameEchoModels::rampSamples(320000), state, std::nullopt),
                 ml::MLModelError);

    const DrainedStream drained = drain(progress);
    EXPECT_THROW(std::rethrow_exception(drained.error), ml::MLModelError);
    // Chunk 0's progress is still delivered before the error, and the final 1.0 is not.
    EXPECT_THAT(drained.values, ElementsAre(0.0, 238080.0 / 320000.0));
    // The next long transcription opens a fresh session.
    EXPECT_FALSE(manager.transcriptionProgressStream().hasEnded());
}

TEST(ChunkProcessorDecodingTests, AStopEndsEveryChunkWithTheCancellationError) {
    // The models are let go only once the stop has reached every chunk: a
    // model woken by the caller's stop itself could return before the stop
    // is passed on to the chunks.
    std::stop_source stop;
    std::stop_source release;
    FrameEchoModels::Options options;
    options.blockUntil = release.get_token();
    const FrameEchoModels echo(options);
    AsrManager manager(ASRConfig{}, echo.models());
    const Channel<double> progress = manager.transcriptionProgressStream();

    // The call blocks while the models are held, so it runs on a thread of its own and the test
    // thread stays free to stop it.
    std::future<void> transcription = std::async(std::launch::async, [&] {
        TdtDecoderState state = TdtDecoderState::make(2);
        manager.transcribe(FrameEchoModels::rampSamples(320000), state, std::nullopt,
                           stop.get_token());
    });
    // Without this wait the stop could come before a chunk had started, and the test would not
    // cover chunks in flight.
    echo.waitForWindowCalls(2);
    stop.request_stop();
    release.request_stop();

    // get() rethrows on this thread the error with which the call ended in the task.
    EXPECT_THROW(transcription.get(), CancellationError);
    const DrainedStream drained = drain(progress);
    EXPECT_THROW(std::rethrow_exception(drained.error), CancellationError);
    // Both chunks were in flight and neither reached the decoder.
    EXPECT_TRUE(echo.jointFrames().empty());
}

TEST(ChunkProcessorDecodingTests, ModelsWithoutEncoderLengthFailEveryChunk) {
    FrameEchoModels::Options options;
    // The models run without an error but give no encoder length, so the failure must come from
    // the check of their output.
    options.withEncoderLength = false;
    const FrameEchoModels echo(options);
    AsrManager manager(ASRConfig{}, echo.models());
    const Channel<double> progress = manager.transcriptionProgressStream();
    TdtDecoderState state = TdtDecoderState::make(2);

    try {
        manager.transcribe(FrameEchoModels::rampSamples(320000), state, std::nullopt);
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
        EXPECT_EQ(error.message(), "Invalid encoder output length");
    }
    // The stream must end with the error too, not merely stop delivering values.
    EXPECT_THROW(std::rethrow_exception(drain(progress).error), ASRError);
}

} // namespace chunkProcessorDecodingTests
} // namespace
} // namespace kestrune
