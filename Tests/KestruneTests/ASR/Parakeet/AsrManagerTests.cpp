/*
 * Tests AsrManager from its public calls: loading and cleaning up models, and transcribing
 * samples, buffers and files. Echo models record each window as a start frame and a length, so the
 * tests can see how audio was cut and which path it took. Audio of up to 240000 samples runs as
 * one window with the caller's decoder state, while longer audio is split into overlapping chunks
 * and ends the progress session. Files can also go through a sample file on disk, which has to be
 * gone after success, failure and a stop alike. A progress stream must be taken before the
 * transcription it follows.
 */
#include "ASR/Parakeet/FrameEchoModels.h"
#include "Kestrune/ASR/Parakeet/AsrManager.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/AudioFixtures.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace asrManagerTests {

using test::FrameEchoModels;
using WindowCall = FrameEchoModels::WindowCall;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// Other exception types are not caught and fail the test by themselves. When nothing is thrown,
// the failure is recorded here, so the value returned afterwards cannot make a test pass that
// expects processingFailed.
ASRError::Case errorCase(const std::function<void()>& call) {
    try {
        call();
    } catch (const ASRError& error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "no ASRError";
    return ASRError::Case::processingFailed;
}

// The result must carry token timings, because the optional is read without a check.
std::vector<std::int64_t> tokenIds(const ASRResult& result) {
    std::vector<std::int64_t> ids;
    for (const TokenTiming& timing : *result.tokenTimings) {
        ids.push_back(timing.tokenId);
    }
    return ids;
}

// A fused set: front end, decoder and joint network, no encoder.
AsrModels withoutEncoder(const AsrModels& models, AsrModelVersion version) {
    // The version is passed separately because it decides whether a set without an encoder is
    // complete.
    return AsrModels(std::nullopt, models.preprocessor(), models.decoder(), models.joint(),
                     std::nullopt, {}, models.vocabulary(), version);
}

TEST(AsrManagerTests, AvailabilityFollowsTheLoadedModelSet) {
    const auto logs = test::RecordingLogSink::install();
    AsrManager manager;
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(manager.decoderLayerCount(), 2);
    // One state serves the calls before loading and after cleanup alike, as both are refused
    // before decoding.
    TdtDecoderState state = TdtDecoderState::make(2);
    // A manager without models refuses even audio that is too short.
    for (const std::size_t count : {std::size_t(100), std::size_t(16000)}) {
        EXPECT_EQ(errorCase([&] { manager.transcribe(std::vector<float>(count), state); }),
                  ASRError::Case::notInitialized);
    }

    const FrameEchoModels echo;
    manager.loadModels(echo.models());
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_EQ(manager.decoderLayerCount(), 2);
    EXPECT_EQ(manager.modelVersion(), AsrModelVersion::v3);
    EXPECT_EQ(manager.vocabulary().at(7), "\u2581f7");

    // The same fused models are loaded under two versions. As tdtCtc110m they are a usable set
    // with one decoder layer, but as v3 they lack a needed encoder and leave the manager
    // unavailable.
    manager.loadModels(withoutEncoder(echo.models(), AsrModelVersion::tdtCtc110m));
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_EQ(manager.decoderLayerCount(), 1);
    // Loading replaces the previous set even when the new one is incomplete, so a manager can go
    // from available to unavailable.
    manager.loadModels(withoutEncoder(echo.models(), AsrModelVersion::v3));
    EXPECT_FALSE(manager.isAvailable());

    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_FALSE(manager.asrModels().has_value());
    // Cleanup drops the models, but the vocabulary can still be read afterwards.
    EXPECT_EQ(manager.vocabulary().size(), 400u);
    EXPECT_EQ(errorCase([&] { manager.transcribe(std::vector<float>(16000), state); }),
              ASRError::Case::notInitialized);

    const std::vector<std::string> messages = logs.sink().messages("ASR");
    EXPECT_THAT(messages, Contains("Loading AsrManager with provided models"));
    EXPECT_THAT(messages, Contains("AsrManager loaded successfully with provided models"));
    EXPECT_EQ(messages.back(), "AsrManager resources cleaned up");
}

TEST(AsrManagerTests, SampleCountsChooseTheMinimumTheAlignmentAndThePath) {
    struct Case {
        std::int64_t samples;
        std::vector<WindowCall> windows;
    };
    // Up to 239360 samples are padded to whole frames: 4800 becomes 4 * 1280 = 5120 and 16000
    // becomes 13 * 1280 = 16640. From 239361 to 240000 they pass unpadded. At 240001 chunking
    // starts: the first chunk has 186 frames, or 238080 samples, and the second starts at frame
    // 160, which is sample 204800, leaving 35201. The chunks share 26 frames, and the last one is
    // not padded.
    const std::vector<Case> cases{
        {4800, {{0, 5120}}},     {16000, {{0, 16640}}},   {239360, {{0, 239360}}},
        {239361, {{0, 239361}}}, {240000, {{0, 240000}}}, {240001, {{0, 238080}, {160, 35201}}},
    };
    for (const Case& entry : cases) {
        // New models for each case, so the recorded windows belong to this case alone.
        const FrameEchoModels echo;
        AsrManager manager(ASRConfig{}, echo.models());
        TdtDecoderState state = TdtDecoderState::make(2);

        const ASRResult result =
            manager.transcribe(FrameEchoModels::rampSamples(entry.samples), state);

        EXPECT_EQ(echo.windowCalls(), entry.windows) << entry.samples;
        // The duration follows the real sample count and not the padded one: 4800 samples give 0.3
        // s although 5120 were decoded.
        EXPECT_EQ(result.duration, double(entry.samples) / 16000.0) << entry.samples;
    }
    const FrameEchoModels echo;
    AsrManager manager(ASRConfig{}, echo.models());
    TdtDecoderState state = TdtDecoderState::make(2);
    // One sample below the minimum of 4800, which is 0.3 s at 16 kHz. It is refused before any
    // model runs.
    EXPECT_EQ(errorCase([&] { manager.transcribe(FrameEchoModels::rampSamples(4799), state); }),
              ASRError::Case::invalidAudioData);
    EXPECT_THAT(echo.windowCalls(), IsEmpty());
}

TEST(AsrManagerTests, OneWindowStartsFromAndUpdatesTheCallersDecoderState) {
    const FrameEchoModels echo;
    AsrManager manager(ASRConfig{}, echo.models());
    TdtDecoderState state = TdtDecoderState::make(2);

    // 1 s: frames 0 ... 12, tokens on frames 0 and 10.
    const ASRResult result = manager.transcribe(FrameEchoModels::rampSamples(16000), state);

    // The word marks of the tokens turn into spaces, and the one in front of the first token is
    // dropped.
    EXPECT_EQ(result.text, "f0 f10");
    EXPECT_EQ(tokenIds(result), (std::vector<std::int64_t>{0, 10}));
    EXPECT_FLOAT_EQ(result.confidence, 0.9F);
    EXPECT_EQ(result.duration, 1.0);
    // The caller's state is written back, so the next window can go on from the last token.
    EXPECT_EQ(state.lastToken, 10);
    EXPECT_FALSE(result.performanceMetrics.has_value());
}

TEST(AsrManagerTests, OnlyTranscriptionsLongerThanOneWindowCloseTheProgressSession) {
    const FrameEchoModels echo;
    AsrManager manager(ASRConfig{}, echo.models());
    TdtDecoderState state = TdtDecoderState::make(2);
    // Taken before the first call, so that it is the stream of the session both transcriptions
    // report to.
    const Channel<double> progress = manager.transcriptionProgressStream();

    // Exactly one full window, the longest audio that does not close the session. Asking again
    // gives the same open stream.
    manager.transcribe(FrameEchoModels::rampSamples(240000), state);
    EXPECT_FALSE(progress.hasEnded());
    EXPECT_EQ(manager.transcriptionProgressStream(), progress);

    manager.transcribe(FrameEchoModels::rampSamples(240001), state);
    // Stops the test if the stream is still open, since the loop below ends only when the stream
    // does.
    ASSERT_TRUE(progress.hasEnded());
    std::vector<double> values;
    while (const std::optional<double> value = progress.next()) {
        values.push_back(*value);
    }
    // The middle value is the end of the first chunk over the total, about 0.992. The start and
    // the end are reported as exactly 0 and 1.
    EXPECT_THAT(values, ElementsAre(0.0, 238080.0 / 240001.0, 1.0));
}

TEST(AsrManagerTests, ABufferIsResampledBeforeItIsDecoded) {
    const FrameEchoModels echo;
    AsrManager manager(ASRConfig{}, echo.models());
    TdtDecoderState state = TdtDecoderState::make(2);
    // 48000 samples at 48 kHz are one second, so about 16000 should remain at 16 kHz. Taken
    // without resampling they would count as three seconds.
    const std::optional<AudioPCMBuffer> buffer =
        AudioPCMBuffer::fromChannels(48000, {std::vector<float>(48000, 0.0F)});
    ASSERT_TRUE(buffer.has_value());

    const ASRResult result = manager.transcribe(*buffer, state);

    EXPECT_NEAR(result.duration, 1.0, 0.01);
    ASSERT_EQ(echo.windowCalls().size(), 1u);
    // 16000 samples are padded to 16640. One frame of tolerance allows for a resampler that
    // returns slightly more or fewer samples.
    EXPECT_NEAR(double(echo.windowCalls().front().audioLength), 16640.0, 1280.0);
}

TEST(AsrManagerTests, TranscriptionsOnOneManagerMayRunAtOnce) {
    const FrameEchoModels echo;
    AsrManager manager(ASRConfig{}, echo.models());
    // Each run gets its own decoder state, and only the manager and its models are shared between
    // the threads. The state is changed during decoding and must not be shared.
    const auto transcribeRamp = [&](std::int64_t samples) {
        TdtDecoderState state = TdtDecoderState::make(2);
        return tokenIds(manager.transcribe(FrameEchoModels::rampSamples(samples), state));
    };
    // The reference results come from runs with nothing beside them, one in a single window and
    // one in chunks.
    const std::vector<std::int64_t> shortAlone = transcribeRamp(16000);
    const std::vector<std::int64_t> longAlone = transcribeRamp(640000);

    // Futures from std::async wait for their task when destroyed. This vector is declared after
    // the manager, so it goes first and no task outlives what it refers to.
    std::vector<std::future<std::vector<std::int64_t>>> runs;
    for (int run = 0; run < 3; ++run) {
        runs.push_back(std::async(std::launch::async, transcribeRamp, 16000));
        runs.push_back(std::async(std::launch::async, transcribeRamp, 640000));
    }
    for (std::size_t run = 0; run < runs.size(); ++run) {
        // Short and long runs were added in turn, so even indexes are the short ones. Mixing both
        // paths would show state leaking between them.
        EXPECT_EQ(runs[run].get(), run % 2 == 0 ? shortAlone : longAlone) << run;
    }
}

// Files made with sox, and the temporary folder watched for the disk-backed
// path's sample files.
class AsrManagerFileTests : public testing::Test {
protected:
    // Checked before and after each test: a file left by someone else would spoil the counts in
    // the test, and one left by the test itself fails it.
    AsrManagerFileTests() { EXPECT_THAT(test::streamingLeftovers(), IsEmpty()); }
    ~AsrManagerFileTests() override { EXPECT_THAT(test::streamingLeftovers(), IsEmpty()); }

    // Writes a mono 16-bit file of exactly the given number of sample frames. The "s" suffix makes
    // sox count samples instead of seconds, which the cases one sample apart rely on. The name is
    // built from rate and count, so equal arguments write the same file again.
    std::filesystem::path silence(int rate, std::int64_t frames) const {
        const std::filesystem::path file =
            folder_ / (std::to_string(rate) + "-" + std::to_string(frames) + ".wav");
        const std::string rateText = std::to_string(rate);
        test::runTool({"sox", "-r", rateText, "-n", "-r", rateText, "-c", "1", "-b", "16",
                       file.string(), "trim", "0", std::to_string(frames) + "s"});
        return file;
    }

    // Whether the last transcription went through a disk-backed sample file.
    static bool tookDiskPath(const test::RecordingLogSink& sink) {
        // Judged by whether that category logged anything, so the sink must be installed just
        // before the transcription in question.
        return !sink.messages("AudioSourceFactory").empty();
    }

    const std::filesystem::path folder_ = test::makeTemporaryFolder("asr-manager-files");
    const FrameEchoModels echo_;
};

TEST_F(AsrManagerFileTests, TheEstimatedLengthRoutesAFileToMemoryOrToDisk) {
    struct Case {
        int rate;
        std::int64_t frames;
        bool streaming;
        bool disk;
    };
    // The limit is 480000 samples at 16 kHz, or 30 s, and the limit itself still goes to memory.
    // The 48 kHz file has 1440000 frames, but 1440000 / 3 = 480000 after conversion, so it stays
    // in memory too. With streaming off, even 480001 samples do.
    for (const Case& entry :
         {Case{16000, 480000, true, false}, Case{16000, 480001, true, true},
          Case{48000, 1440000, true, false}, Case{16000, 480001, false, false}}) {
        const std::filesystem::path file = silence(entry.rate, entry.frames);
        ASRConfig config;
        config.streamingEnabled = entry.streaming;
        AsrManager manager(config, echo_.models());
        TdtDecoderState state = TdtDecoderState::make(2);
        // A marker that no run may overwrite, as the chunks are decoded with states of their own.
        state.lastToken = 42;
        // Installed anew for each case, so that the messages of an earlier disk run do not count
        // for this one.
        const auto logs = test::RecordingLogSink::install();

        const ASRResult result = manager.transcribe(file, state);

        const std::string label = file.filename().string();
        EXPECT_EQ(tookDiskPath(logs.sink()), entry.disk) << label;
        EXPECT_NEAR(result.duration, double(entry.frames) / entry.rate, 0.001) << label;
        // Neither long path touches the caller's state.
        EXPECT_EQ(state.lastToken, 42) << label;
        EXPECT_THAT(test::streamingLeftovers(), IsEmpty()) << label;
    }
}

TEST_F(AsrManagerFileTests, TheDiskBackedPathRefusesTooShortAudioAndRemovesItsFile) {
    AsrManager manager(ASRConfig{}, echo_.models());
    TdtDecoderState state = TdtDecoderState::make(2);

    // Called directly, because a file this short would be routed to memory. The length is known
    // only once the sample file has been written, so that file has to be removed on the error
    // path.
    EXPECT_EQ(errorCase([&] { manager.transcribeDiskBacked(silence(16000, 4799), state); }),
              ASRError::Case::invalidAudioData);
    EXPECT_THAT(test::streamingLeftovers(), IsEmpty());

    const ASRResult result = manager.transcribeDiskBacked(silence(16000, 4800), state);
    EXPECT_EQ(result.duration, 0.3);
    // This path passes the 4800 samples as they are, where the in-memory path pads them to 5120.
    EXPECT_EQ(echo_.windowCalls(), (std::vector<WindowCall>{{0, 4800}}));

    AsrManager empty;
    EXPECT_EQ(errorCase([&] { empty.transcribeDiskBacked(silence(16000, 4800), state); }),
              ASRError::Case::notInitialized);
}

TEST_F(AsrManagerFileTests, FilesWithoutUsableAudioFailWithTheirOwnError) {
    const test::AudioFixtures& fixtures = test::AudioFixtures::shared();
    // Both settings are tried because they read the file in different ways, yet they must report
    // the same errors.
    for (const bool streaming : {true, false}) {
        ASRConfig config;
        config.streamingEnabled = streaming;
        AsrManager manager(config, echo_.models());
        TdtDecoderState state = TdtDecoderState::make(2);

        // Content that cannot be opened as audio gives the platform's error, while a valid file
        // with no samples counts as too short and gives an ASRError.
        EXPECT_THROW(manager.transcribe(fixtures.textAsWav, state), PlatformError) << streaming;
        EXPECT_EQ(errorCase([&] { manager.transcribe(fixtures.emptyWav, state); }),
                  ASRError::Case::invalidAudioData)
            << streaming;
    }
    // A file without an audio stream has no rate to estimate its length by.
    AsrManager manager(ASRConfig{}, echo_.models());
    TdtDecoderState state = TdtDecoderState::make(2);
    try {
        manager.transcribe(fixtures.videoOnly, state);
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::fileAccessFailed);
        // The error carries the path, so a caller can tell which file could not be read.
        EXPECT_EQ(error.file(), fixtures.videoOnly);
    }
    // Every failure above came before the first window, as all these managers share the same
    // models.
    EXPECT_THAT(echo_.windowCalls(), IsEmpty());
}

TEST_F(AsrManagerFileTests, ALongFileThatFailsEndsItsProgressStreamWithTheError) {
    FrameEchoModels::Options options;
    // Without this output the first window fails inside decoding, after the long-file session has
    // started.
    options.withEncoderLength = false;
    const FrameEchoModels echo(options);
    AsrManager manager(ASRConfig{}, echo.models());
    const Channel<double> progress = manager.transcriptionProgressStream();
    TdtDecoderState state = TdtDecoderState::make(2);

    EXPECT_EQ(errorCase([&] { manager.transcribe(silence(16000, 480001), state); }),
              ASRError::Case::processingFailed);
    try {
        // Values reported before the failure are read first, then next() throws the stored error.
        // Leaving the loop normally would mean that the stream ended as if the transcription had
        // succeeded.
        while (progress.next()) {
        }
        ADD_FAILURE() << "the stream ended without an error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.message(), "Invalid encoder output length");
    }
}

TEST_F(AsrManagerFileTests, AStopDuringALongFileRemovesItsSampleFileAndFailsTheSession) {
    const std::filesystem::path file = silence(16000, 480001);
    std::stop_source stop;
    FrameEchoModels::Options options;
    // The stop token that cancels the transcription also releases the models. The first window
    // hangs until the stop, which keeps the sample file in place long enough to be seen.
    options.blockUntil = stop.get_token();
    const FrameEchoModels echo(options);
    AsrManager manager(ASRConfig{}, echo.models());
    const Channel<double> progress = manager.transcriptionProgressStream();

    std::future<void> transcription = std::async(std::launch::async, [&] {
        TdtDecoderState state = TdtDecoderState::make(2);
        manager.transcribe(file, state, std::nullopt, stop.get_token());
    });
    // Without this wait the stop could come before the sample file exists, and the test would
    // prove nothing about its removal.
    echo.waitForWindowCalls(1);
    EXPECT_EQ(test::streamingLeftovers().size(), 1u);
    stop.request_stop();

    // get() waits for the task and rethrows its exception here, so the folder is looked at only
    // after the transcription has ended.
    EXPECT_THROW(transcription.get(), CancellationError);
    EXPECT_THAT(test::streamingLeftovers(), IsEmpty());
    // Readers of the progress stream learn of the stop by the same error as the caller of
    // transcribe().
    EXPECT_THROW(
        {
            while (progress.next()) {
            }
        },
        CancellationError);
}

} // namespace asrManagerTests
} // namespace
} // namespace kestrune
