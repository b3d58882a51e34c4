/*
 * Tests the decoding of a long recording under three chunk layouts, where a probe of the first
 * chunks picks the layout for the rest: A with starts moved into silence, B the same search with
 * warm-up prefixes, and C with regular starts. The models are echoes that emit frame numbers as
 * tokens and record each window they are given, so a test can tell from windows and token ids what
 * was read and kept. Most tests go through arbitrate(), which gathers progress, log, windows and
 * result of one run, and compare them with windows worked out by windowOf().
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

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace chunkProcessorArbitrationTests {

using test::EchoTokens;
using test::FrameEchoModels;
using testing::ElementsAre;
using testing::HasSubstr;
using TokenTuple = ChunkProcessor::TokenTuple;
using WindowCall = FrameEchoModels::WindowCall;

// A chunk is 187 frames of 1,280 samples and a stride is 162 frames, so neighbouring regular
// chunks share 25 frames, or 32,000 samples. The frame numbers 162 and 187 in the tests below come
// from these values.
constexpr std::int64_t chunkSamples = 239360;
constexpr std::int64_t strideSamples = 207360;
constexpr std::int64_t frameSamples = 1280;

ASRConfig arbitrationConfig() {
    ASRConfig config;
    // The arbitration is taken only with mel context off, as the last test of the file shows, so
    // both settings belong together.
    config.melChunkContext = false;
    config.dualDecodeArbitration = true;
    return config;
}

ChunkProcessor processorOver(std::vector<float> samples) {
    // The size is taken in a statement of its own, before the move. Inside the call below, the
    // order of the two arguments would be open and the count could be read from an emptied vector.
    const auto count = std::int64_t(samples.size());
    return ChunkProcessor(std::make_shared<ArrayAudioSampleSource>(std::move(samples)), count);
}

ChunkProcessor rampProcessor(std::int64_t count) {
    return processorOver(FrameEchoModels::rampSamples(count));
}

// A ramp with quiet stretches [gap, gap + 4,800) a little before the regular
// chunk starts, so the three layouts start their chunks in different places.
// Only the first sample of each frame keeps its value there, so a window
// that starts in a quiet stretch still tells the models its frame.
std::vector<float> rampWithGaps(std::int64_t count) {
    std::vector<float> samples = FrameEchoModels::rampSamples(count);
    // The first gap begins 27,360 samples before the regular start at 207,360, and the step of one
    // stride keeps that distance for the later ones. A gap that would not end before the recording
    // does is left out, so 300,000 samples get one gap and 1,100,000 get five.
    for (std::int64_t gap = 180000; gap + 4800 < count; gap += 207360) {
        for (std::int64_t index = gap; index < gap + 4800; ++index) {
            // In the gap at 180,000 the samples 180,480, 181,760, 183,040 and 184,320 keep their
            // values, which are the frame numbers 141 to 144.
            if (index % frameSamples != 0) {
                samples[std::size_t(index)] = 0.0F;
            }
        }
    }
    return samples;
}

// The window a decode of the chunk at `start` with `warmup` reads: the
// models see the value of its first sample as its first frame.
WindowCall windowOf(const std::vector<float>& samples, std::int64_t start, std::int64_t warmup) {
    const auto total = std::int64_t(samples.size());
    // The warm-up is taken out of the chunk's length and not added to it, so a window never
    // exceeds 239,360 samples. For start 100,000 and warm-up 8,960 the end is 330,400 and the
    // window begins at 91,040, whose value is cut to frame 71. The warm-up must not exceed the
    // start, or the index below would fall before the first sample.
    const std::int64_t end = std::min(start + chunkSamples - warmup, total);
    return {std::int64_t(samples[std::size_t(start - warmup)]), end - (start - warmup)};
}

// One run of the arbitration over a ramp recording, with what it reported.
struct ArbitrationRun {
    std::vector<double> progress;
    std::vector<std::string> log;
    std::vector<WindowCall> windows;
    ASRResult result;
};

ArbitrationRun arbitrate(std::vector<float> samples, FrameEchoModels::Options options = {}) {
    const FrameEchoModels echo(std::move(options));
    AsrManager manager(arbitrationConfig(), echo.models());
    const ChunkProcessor processor = processorOver(std::move(samples));
    // The sink has to be in place before the call, because the chosen layout is read from the log
    // line alone.
    const auto logs = test::RecordingLogSink::install();
    ArbitrationRun run;
    AsrManager* const workers[] = {&manager};
    run.result = processor.processWithDualDecodeArbitration(
        manager, workers, 2, 240000, AsrModelVersion::v3, std::chrono::steady_clock::now(),
        [&](double value) { run.progress.push_back(value); }, std::nullopt);
    run.log = logs.sink().messages("ChunkProcessor");
    run.windows = echo.windowCalls();
    return run;
}

std::vector<std::int64_t> tokenIds(const ASRResult& result) {
    std::vector<std::int64_t> ids;
    // The timings are dereferenced without a check, so this is for results that carry them.
    for (const TokenTiming& timing : *result.tokenTimings) {
        ids.push_back(timing.tokenId);
    }
    return ids;
}

TEST(ChunkProcessorArbitrationTests, HypothesisListsBecomeTokensOrFailWhenMisaligned) {
    TdtHypothesis hypothesis;
    hypothesis.ySequence = {5, 6};
    hypothesis.timestamps = {10, 11};
    hypothesis.tokenConfidences = {0.5F, 0.25F};
    hypothesis.tokenDurations = {2, 3};
    EXPECT_THAT(ChunkProcessor::tokensFromHypothesis(hypothesis, 10),
                ElementsAre(TokenTuple{5, 10, 0.5F, 2}, TokenTuple{6, 11, 0.25F, 3}));
    // A second argument of 0 gives no tokens even though the lists hold two. It is not a limit on
    // timestamps: with 10, the tokens at 10 and 11 were both kept above.
    EXPECT_TRUE(ChunkProcessor::tokensFromHypothesis(hypothesis, 0).empty());

    // A duration list of the wrong length is no error, unlike the other lists. Every duration
    // becomes 0, also the first one, for which a value was there.
    TdtHypothesis shortDurations = hypothesis;
    shortDurations.tokenDurations = {2};
    EXPECT_THAT(ChunkProcessor::tokensFromHypothesis(shortDurations, 10),
                ElementsAre(TokenTuple{5, 10, 0.5F, 0}, TokenTuple{6, 11, 0.25F, 0}));

    EXPECT_TRUE(ChunkProcessor::tokensFromHypothesis(TdtHypothesis{}, 10).empty());

    // One list is shortened at a time, so each length has to be checked by itself against the
    // token count.
    for (const bool shortTimestamps : {true, false}) {
        TdtHypothesis misaligned = hypothesis;
        (shortTimestamps ? misaligned.timestamps.pop_back()
                         : misaligned.tokenConfidences.pop_back());
        try {
            ChunkProcessor::tokensFromHypothesis(misaligned, 10);
            FAIL() << "no error";
        } catch (const ASRError& error) {
            EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
            EXPECT_EQ(error.message(), "Token, timestamp, and confidence arrays are misaligned");
        }
    }
}

TEST(ChunkProcessorArbitrationTests, AChunkWithWarmupIsReadFromBeforeItsStartButEmitsFromIt) {
    // The first and last token are global frame numbers, since an echo token carries its frame as
    // its id and falls on every tenth frame by default.
    struct Case {
        const char* name;
        std::int64_t start;
        std::int64_t warmup;
        WindowCall window;
        std::int64_t firstToken;
        std::int64_t lastToken;
    };
    // With a warm-up, tokens before the start are dropped: a start of 3,000 lies in frame 2, so
    // frame 0 is read but token 10 is the first kept. A start of 100,000 lies in frame 78 and
    // gives 80 first, although the window begins at frame 71. The last token is the last multiple
    // of ten inside the window, as in 310 for a recording that ends at frame 312.5.
    const std::vector<Case> cases = {
        {"no warm-up at the start", 0, 0, {0, 239360}, 0, 180},
        {"warm-up back to the first sample", 3000, 3000, {0, 239360}, 10, 180},
        // Read from 91,040 to the nominal end 330,400.
        {"the full warm-up", 100000, 8960, {71, 239360}, 80, 250},
        {"a plain chunk clipped at the end", 250000, 0, {195, 150000}, 200, 310},
    };
    for (const Case& item : cases) {
        // Recorded windows add up over the life of the echo models, so each case needs its own to
        // expect exactly one.
        const FrameEchoModels echo;
        AsrManager manager(arbitrationConfig(), echo.models());
        const std::vector<TokenTuple> tokens = rampProcessor(400000).decodeChunkAt(
            manager, item.start, item.warmup, 2, 240000, std::nullopt);
        EXPECT_THAT(echo.windowCalls(), ElementsAre(item.window)) << item.name;
        ASSERT_FALSE(tokens.empty()) << item.name;
        EXPECT_EQ(tokens.front().token, item.firstToken) << item.name;
        // The timestamp equals the id only if the window's offset was added, as local frames would
        // start near 0 again.
        EXPECT_EQ(tokens.front().timestamp, item.firstToken) << item.name;
        EXPECT_EQ(tokens.back().token, item.lastToken) << item.name;
    }

    const FrameEchoModels echo;
    AsrManager manager(arbitrationConfig(), echo.models());
    // A start equal to the sample count is already past the end. Both calls must return before the
    // models are asked, which the shared record of windows confirms.
    EXPECT_TRUE(
        rampProcessor(400000).decodeChunkAt(manager, 400000, 0, 2, 240000, std::nullopt).empty());
    EXPECT_TRUE(
        rampProcessor(400000).decodeChunkAt(manager, 500000, 0, 2, 240000, std::nullopt).empty());
    EXPECT_TRUE(echo.windowCalls().empty());
}

TEST(ChunkProcessorArbitrationTests, ASingleChunkIsDecodedOnceWithoutProbe) {
    const ArbitrationRun run = arbitrate(FrameEchoModels::rampSamples(200000));

    EXPECT_THAT(run.windows, ElementsAre(WindowCall{0, 200000}));
    EXPECT_THAT(run.progress, ElementsAre(1.0));
    // Nothing was probed, so the counts stay 0 and the confidences at minus infinity. The ratios
    // must still come out as 1.0, and A is kept.
    EXPECT_THAT(run.log, ElementsAre("[dual-decode probe] A=(n=0, conf=-inf) B=(n=0, conf=-inf) "
                                     "C=(n=0, conf=-inf) B/A=1.0 C/A=1.0 C-agree=1.0 -> A"));
    EXPECT_EQ(tokenIds(run.result).front(), 0);
    // 200,000 samples reach into frame 156, so 150 is the last multiple of ten.
    EXPECT_EQ(tokenIds(run.result).back(), 150);
    EXPECT_EQ(run.result.duration, 12.5);
}

// Every window the arbitration should read when A wins: chunk 0, the probe
// chunks of all three layouts (a layout whose chunk equals A's reads
// nothing of its own), then A's remaining chunks.
std::vector<WindowCall> expectedWindowsWhenAWins(const std::vector<float>& samples) {
    const auto count = std::int64_t(samples.size());
    const ChunkProcessor processor = processorOver(samples);
    const auto a = processor.silenceAlignedChunkStarts(chunkSamples, strideSamples, false);
    const auto b = processor.silenceAlignedChunkStarts(chunkSamples, strideSamples, true);
    const auto c = processor.regularChunkStarts(strideSamples);
    std::vector<WindowCall> windows{windowOf(samples, 0, 0)};
    // Chunk 0 is the same for the three layouts and is not probed, so at most chunks 1 to 3 are.
    // With a single chunk this is 0 and the loop below does not run.
    const std::size_t lastProbe = std::min<std::size_t>(a.size() - 1, 3);
    for (std::size_t index = 1; index < a.size(); ++index) {
        windows.push_back(windowOf(samples, a[index].start, 0));
        if (index > lastProbe) {
            continue;
        }
        // The warm-up is 7 frames, cut to the start itself so that the window cannot begin before
        // the first sample.
        const std::int64_t warmup =
            b[index].useWarmupPrefix ? std::min<std::int64_t>(b[index].start, 8960) : 0;
        // With equal starts a warm-up still makes B's window a different one, so it counts as a
        // read of its own.
        if (b[index].start != a[index].start || warmup > 0) {
            windows.push_back(windowOf(samples, b[index].start, warmup));
        }
        if (c[index].start != a[index].start) {
            windows.push_back(windowOf(samples, c[index].start, 0));
        }
    }
    // Chunks one stride apart cover what A's last chunk leaves of the end.
    for (std::int64_t start = a.back().start; start + chunkSamples < count;) {
        start += strideSamples;
        windows.push_back(windowOf(samples, start, 0));
    }
    // The windows were gathered chunk by chunk, and B's or C's may begin before or after A's. They
    // are put in order because the whole list is compared with the recorded one.
    std::ranges::sort(windows);
    return windows;
}

TEST(ChunkProcessorArbitrationTests, OnlyTheFirstThreeChunksAfterChunkZeroAreProbed) {
    // Progress counts chunks done out of those planned. For 1,100,000 samples there are six: chunk
    // 0 gives 1/6, the probe of chunks 1 to 3 is reported once as 4/6, and chunks 4 and 5 follow
    // singly. The windows are 1 + 3 * 3 + 2 = 12. With 700,000 samples the probe covers the
    // remaining three of four chunks, so 0.25 is followed by 1.0.
    struct Case {
        std::int64_t samples;
        std::vector<double> progress;
        std::size_t windows;
    };
    const std::vector<Case> cases = {
        {300000, {0.5, 1.0}, 4},
        {700000, {0.25, 1.0}, 10},
        {1100000, {1.0 / 6.0, 4.0 / 6.0, 5.0 / 6.0, 1.0}, 12},
    };
    for (const Case& item : cases) {
        const std::vector<float> samples = rampWithGaps(item.samples);
        const ArbitrationRun run = arbitrate(samples);
        EXPECT_EQ(run.windows, expectedWindowsWhenAWins(samples)) << item.samples;
        // Chunk 0, then each probe chunk with all three layouts.
        EXPECT_EQ(run.windows.size(), item.windows) << item.samples;
        EXPECT_EQ(run.progress, item.progress) << item.samples;
        ASSERT_EQ(run.log.size(), 1u);
        EXPECT_THAT(run.log.front(), HasSubstr("-> A")) << item.samples;
    }
}

TEST(ChunkProcessorArbitrationTests, AudioPastTheLastPlannedChunkIsStillDecoded) {
    // In silence every start moves back to the earliest frame it may take,
    // so the planned chunks end short of the recording's end.
    const std::vector<float> silence(600000, 0.0F);
    const auto starts =
        processorOver(silence).silenceAlignedChunkStarts(chunkSamples, strideSamples, false);
    // Guards the setup: if the planned chunks reached the end, the rest of the test would show
    // nothing.
    ASSERT_LT(starts.back().start + chunkSamples, 600000);

    const ArbitrationRun run = arbitrate(silence);

    const std::int64_t tailStart = starts.back().start + strideSamples;
    // Each silent window begins with the value 0, so the tail is recognised by its length, which
    // must reach exactly to the end of the recording.
    EXPECT_EQ(std::ranges::count(run.windows, WindowCall{0, 600000 - tailStart}), 1);
    EXPECT_EQ(run.progress.back(), 1.0);
}

TEST(ChunkProcessorArbitrationTests, DenserAgreeingRegularChunksWinTheRestOfTheRecording) {
    const std::vector<float> samples = rampWithGaps(1100000);
    const ChunkProcessor processor = processorOver(samples);
    const auto a = processor.silenceAlignedChunkStarts(chunkSamples, strideSamples, false);
    const auto c = processor.regularChunkStarts(strideSamples);
    // Windows at regular starts find a token on every fifth frame.
    FrameEchoModels::Options options;
    // Regular starts lie on multiples of 162 frames, while A's starts are drawn into the quiet
    // stretches before them, so only C's windows get the denser tokens. Frame 0 is left out
    // because chunk 0 is shared by the layouts.
    options.tokensForWindow = [](std::int64_t startFrame) {
        return startFrame >= 1 && startFrame % 162 == 0 ? EchoTokens{5, 0.9F} : EchoTokens{};
    };

    const ArbitrationRun run = arbitrate(samples, options);

    ASSERT_EQ(run.log.size(), 1u);
    EXPECT_THAT(run.log.front(), HasSubstr("-> C"));
    // After the probe only the regular chunks are decoded.
    for (std::size_t index = 4; index < a.size(); ++index) {
        EXPECT_EQ(std::ranges::count(run.windows, windowOf(samples, c[index].start, 0)), 1);
        EXPECT_EQ(std::ranges::count(run.windows, windowOf(samples, a[index].start, 0)), 0);
    }
    // The regular chunks' extra tokens reach the result.
    const std::vector<std::int64_t> ids = tokenIds(run.result);
    // 705 is a multiple of five but not of ten, so no window with the default tokens can give it.
    // It lies in the regular chunk 4, frames 648 to 834, which is decoded after the probe.
    EXPECT_NE(std::ranges::find(ids, 705), ids.end());
}

TEST(ChunkProcessorArbitrationTests, AStopEndsTheCallBeforeTheNextChunk) {
    struct Case {
        const char* name;
        // Progress reports before the stop, and the windows read by then.
        std::size_t reportsBeforeStop;
        std::size_t windows;
    };
    // The counts follow from the windows of an undisturbed run: 1 for chunk 0, then 9 for the
    // three probe chunks in three layouts, then 1 for chunk 4.
    const std::vector<Case> cases = {
        {"after chunk 0, before the probe", 1, 1},
        {"after the probe, before chunk 4", 2, 10},
        {"after chunk 4", 3, 11},
    };
    const std::vector<float> samples = rampWithGaps(1100000);
    for (const Case& item : cases) {
        const FrameEchoModels echo;
        AsrManager manager(arbitrationConfig(), echo.models());
        // A stop cannot be taken back, so each case has a source of its own.
        std::stop_source stop;
        std::size_t reports = 0;
        AsrManager* const workers[] = {&manager};
        EXPECT_THROW(processorOver(samples).processWithDualDecodeArbitration(
                         manager, workers, 2, 240000, AsrModelVersion::v3,
                         std::chrono::steady_clock::now(),
                         [&](double) {
                             // Asking from within the progress callback places the stop exactly
                             // between two chunks, without any timing.
                             if (++reports == item.reportsBeforeStop) {
                                 stop.request_stop();
                             }
                         },
                         std::nullopt, stop.get_token()),
                     CancellationError)
            << item.name;
        EXPECT_EQ(echo.windowCalls().size(), item.windows) << item.name;
    }

    // A stop while probe chunk 1 is decoded: chunk 2 is never read.
    FrameEchoModels::Options options;
    std::stop_source stop;
    // The start frame of the regular layout's chunk 1. The stop is thus raised from inside a model
    // call of the probe and not between chunks.
    const std::int64_t probeFrame = 162;
    options.tokensForWindow = [&](std::int64_t startFrame) {
        if (startFrame == probeFrame) {
            stop.request_stop();
        }
        return EchoTokens{};
    };
    const FrameEchoModels echo(options);
    AsrManager manager(arbitrationConfig(), echo.models());
    AsrManager* const workers[] = {&manager};
    EXPECT_THROW(processorOver(samples).processWithDualDecodeArbitration(
                     manager, workers, 2, 240000, AsrModelVersion::v3,
                     std::chrono::steady_clock::now(), {}, std::nullopt, stop.get_token()),
                 CancellationError);
    for (const WindowCall& call : echo.windowCalls()) {
        // The regular chunk 1 ends at frame 162 + 187 = 349, while the regular chunk 2 would end
        // at 511. The check on the start below also rules out the chunk 2 of a layout that begins
        // earlier, near frame 300.
        EXPECT_LT(call.startFrame + call.audioLength / frameSamples, 2 * 162 + 187);
        EXPECT_LE(call.startFrame, probeFrame);
    }
}

TEST(ChunkProcessorArbitrationTests, AFailedReadOrDecodeEndsTheCallWithItsError) {
    FrameEchoModels::Options options;
    // Only the regular layout's window at frame 162 fails, so a failure in one layout of the probe
    // is enough to end the call. It must not count as a lost probe.
    options.failingStartFrame = 162;
    const FrameEchoModels echo(options);
    AsrManager manager(arbitrationConfig(), echo.models());
    AsrManager* const workers[] = {&manager};
    EXPECT_THROW(
        processorOver(rampWithGaps(1100000))
            .processWithDualDecodeArbitration(manager, workers, 2, 240000, AsrModelVersion::v3,
                                              std::chrono::steady_clock::now(), {}, std::nullopt),
        ml::MLModelError);
    // No later chunk is tried in the failed one's place.
    for (const WindowCall& call : echo.windowCalls()) {
        EXPECT_LE(call.startFrame, 162);
    }

    // A source that cannot be read fails the start search before any decode.
    class UnreadableSource final : public AudioSampleSource {
    public:
        std::int64_t sampleCount() const override { return 700000; }
        void copySamples(float*, std::int64_t, std::int64_t) const override {
            throw std::runtime_error("read failed");
        }
    };
    const FrameEchoModels unread;
    AsrManager reader(arbitrationConfig(), unread.models());
    AsrManager* const readers[] = {&reader};
    const ChunkProcessor unreadable(std::make_shared<UnreadableSource>(), 700000);
    EXPECT_THROW(unreadable.processWithDualDecodeArbitration(
                     reader, readers, 2, 240000, AsrModelVersion::v3,
                     std::chrono::steady_clock::now(), {}, std::nullopt),
                 std::runtime_error);
    // Not even chunk 0 may be decoded, since the starts are planned first.
    EXPECT_TRUE(unread.windowCalls().empty());
}

TEST(ChunkProcessorArbitrationTests, TranscribeArbitratesOnlyWhenSwitchedOnWithoutMelContextOnV3) {
    struct Case {
        const char* name;
        bool arbitration;
        bool melChunkContext;
        AsrModelVersion version;
        bool arbitrates;
    };
    // Each row after the first changes one condition, so each condition is shown to be needed by
    // itself.
    const std::vector<Case> cases = {
        {"switched on", true, false, AsrModelVersion::v3, true},
        {"switched off", false, false, AsrModelVersion::v3, false},
        {"mel context on", true, true, AsrModelVersion::v3, false},
        {"version 2", true, false, AsrModelVersion::v2, false},
    };
    for (const Case& item : cases) {
        FrameEchoModels::Options options;
        options.version = item.version;
        const FrameEchoModels echo(options);
        ASRConfig config;
        config.dualDecodeArbitration = item.arbitration;
        config.melChunkContext = item.melChunkContext;
        AsrManager manager(config, echo.models());
        const auto logs = test::RecordingLogSink::install();
        TdtDecoderState state = TdtDecoderState::make(2);

        const ASRResult result = manager.transcribe(rampWithGaps(700000), state, std::nullopt);

        const std::vector<std::string> messages = logs.sink().messages("ChunkProcessor");
        // Messages are counted by their prefix because the same category also carries others, such
        // as the size of the worker pool.
        EXPECT_EQ(std::ranges::count_if(messages,
                                        [](const std::string& message) {
                                            return message.starts_with("[dual-decode probe]");
                                        }),
                  item.arbitrates ? 1 : 0)
            << item.name;
        // Chunk 0 and three probe chunks with three layouts each, or the
        // four chunks of the regular path.
        EXPECT_EQ(echo.windowCalls().size(), item.arbitrates ? 10u : 4u) << item.name;
        EXPECT_EQ(result.duration, 43.75) << item.name;
    }
}

} // namespace chunkProcessorArbitrationTests
} // namespace
} // namespace kestrune
