/*
 * Drives the Nemotron streaming engine with scripted models that record their inputs and answer
 * from a queue of token ids. A typical test queues answers, loads, feeds ramp audio and compares
 * tokens, times, counters and recorded inputs. The script object is shared with the models, so
 * answers can also change between chunks. By default a chunk has 640 samples (40 ms), 4 mel frames
 * and 2 encoder frames, and token 4 is the blank. The failure tests check what is left after a
 * chunk throws, since the same audio can be tried again.
 */
#include "Kestrune/ASR/Parakeet/Streaming/StreamingNemotronAsrManager.h"
#include "Kestrune/ML/MLModelError.h"
#include "Kestrune/Shared/Concurrency/ReentrantCallError.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "ScriptedNemotronModels.h"
#include "Support/RecordingLogSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace kestrune {
namespace {

using test::NemotronScript;
using test::ScriptedNemotronModels;

// 16 kHz matches the scripted chunks (640 samples in 40 ms), and the tests expect the engine to
// pass the samples on unchanged.
AudioPCMBuffer monoBuffer(const std::vector<float>& samples) {
    return AudioPCMBuffer::fromChannels(16000, {samples}).value();
}

// A sawtooth from 0 to 0.999 that repeats every 1000 samples, so a chunk cut a few samples off
// does not compare equal.
std::vector<float> ramp(std::int64_t count) {
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (std::size_t index = 0; index < samples.size(); ++index) {
        samples[index] = static_cast<float>(index % 1000) / 1000.0F;
    }
    return samples;
}

class StreamingNemotronAsrManagerTests : public testing::Test {
protected:
    // A manager loaded from a folder of the scripted models.
    void load(bool fused = false, bool withMetadata = true) {
        // The models share script_, so answers set after this call still take effect. Geometry has
        // to be set before it, because the engine takes its configuration from the metadata in the
        // folder written here.
        models_ = std::make_unique<ScriptedNemotronModels>(script_, fused);
        manager_ = std::make_unique<StreamingNemotronAsrManager>(std::nullopt, std::nullopt,
                                                                 models_->loader());
        manager_->loadModelsFrom(models_->writeFolder(withMetadata));
    }

    // Appends `chunks` chunks of audio and processes them.
    void feed(int chunks = 1) {
        // The chunks go in as one buffer, so the engine has to split them itself; the second chunk
        // of feed(3) starts at ramp sample 640.
        manager_->appendAudio(monoBuffer(ramp(script_->geometry.chunkSamples() * chunks)));
        manager_->processBufferedAudio();
    }

    std::vector<std::int64_t> tokenIds() const {
        std::vector<std::int64_t> ids;
        for (const TokenTiming& timing : manager_->getTokenTimings()) {
            ids.push_back(timing.tokenId);
        }
        return ids;
    }

    // Once its answers run out, further steps give a blank, so a test can end its queue with the
    // last token it wants.
    std::shared_ptr<NemotronScript> script_ = std::make_shared<NemotronScript>();
    std::unique_ptr<ScriptedNemotronModels> models_;
    // Declared after models_, so it is destroyed first, while the models behind its loader still
    // exist.
    std::unique_ptr<StreamingNemotronAsrManager> manager_;
};

TEST_F(StreamingNemotronAsrManagerTests, FreshManagerBuffersButCannotProcess) {
    StreamingNemotronAsrManager manager(std::nullopt, NemotronChunkSize::ms560);
    // The requested 560 ms does not show here: before a load the engine reports its built-in 2240
    // ms configuration.
    EXPECT_EQ(manager.displayName(), "Nemotron 0.6B (2240ms)");
    manager.appendAudio(monoBuffer(ramp(100)));
    EXPECT_EQ(manager.bufferedSampleCount(), 100U);
    EXPECT_EQ(manager.getPartialTranscript(), "");
    try {
        manager.processBufferedAudio();
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::notInitialized);
    }
    EXPECT_THROW(manager.finish(), ASRError);
    EXPECT_THROW(manager.process(monoBuffer(ramp(10))), ASRError);
    // Refused calls leave the buffer alone: finish adds no padding, and process does not add its
    // ten samples to the 100 already there.
    EXPECT_EQ(manager.bufferedSampleCount(), 100U);
    EXPECT_EQ(manager.mlConfiguration().computeUnits, ml::MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(manager.mlConfiguration().allowLowPrecisionAccumulationOnGPU);
}

TEST_F(StreamingNemotronAsrManagerTests, LoadingReadsMetadataAndStartsAFreshStream) {
    const auto logs = test::RecordingLogSink::install();
    load();
    EXPECT_EQ(manager_->displayName(), "Nemotron 0.6B (40ms)");
    EXPECT_EQ(models_->loaded,
              (std::vector<std::string>{"preprocessor.mlmodelc", "encoder_int8.mlmodelc",
                                        "decoder.mlmodelc", "joint.mlmodelc"}));
    const std::vector<std::string> messages = logs.sink().messages("NemotronStreaming");
    ASSERT_EQ(messages.size(), 3U);
    EXPECT_TRUE(messages[0].starts_with("Loading Nemotron TorchScript models from "));
    EXPECT_EQ(messages[1], "Loaded config: 40ms chunks, 4 mel frames");
    EXPECT_EQ(messages[2], "Nemotron models loaded successfully (40ms chunks).");

    feed();
    // The first window starts with zero cache columns; the caches are zeros
    // with a length of 1, and decoding starts from the blank token.
    const std::vector<float> expectedWindow{0, 0, 1, 2, 3, 4, 0, 0, 11, 12, 13, 14};
    // The window is stored row by row: two mel rows of six columns, each with two cached columns
    // and then the four frames of the chunk.
    EXPECT_EQ(script_->melWindows.at(0), expectedWindow);
    EXPECT_EQ(script_->melLengths.at(0), 6);
    EXPECT_EQ(script_->cacheLens.at(0), 1);
    EXPECT_EQ(script_->cacheChannels.at(0), (std::vector<float>{0, 0}));
    EXPECT_EQ(script_->cacheTimes.at(0), (std::vector<float>{0, 0}));
    EXPECT_EQ(script_->stepTokens.at(0), 4);
    EXPECT_EQ(script_->stepHidden.at(0), 0);
    EXPECT_EQ(script_->audio.at(0), ramp(640));
}

TEST_F(StreamingNemotronAsrManagerTests, WithoutMetadataTheBuiltInGeometryStays) {
    models_ = std::make_unique<ScriptedNemotronModels>(script_);
    StreamingNemotronAsrManager manager(std::nullopt, NemotronChunkSize::ms560, models_->loader());
    // The built-in geometry's shapes do not fit the scripted models, but
    // loading touches none of them.
    manager.loadModelsFrom(models_->writeFolder(false));
    EXPECT_EQ(manager.displayName(), "Nemotron 0.6B (2240ms)");
    EXPECT_EQ(manager.config(), NemotronStreamingConfig());
}

TEST_F(StreamingNemotronAsrManagerTests, ChunksFollowEachOtherThroughCachesAndMelCache) {
    // Chunk 0 takes the first four answers: token 1 and a blank on frame 0, token 2 and a blank on
    // frame 1. Chunk 1 gets one blank for each frame, and chunk 2 emits token 3 on its frame 0.
    script_->answers = {1, 4, 2, 4, 4, 4, 3};
    load();
    std::vector<std::string> partials;
    manager_->setPartialTranscriptCallback([&](const std::string& text) {
        partials.push_back(text);
        // The getters may be used from inside the callback.
        EXPECT_EQ(manager_->getPartialTranscript(), text);
    });
    feed(3);

    EXPECT_EQ(manager_->processedChunks(), 3);
    // Three chunks of 2 encoder frames. Token 3 comes on the first frame of chunk 2, so its frame
    // is 2 * 2 + 0 = 4 and its start 0.32 s.
    EXPECT_EQ(manager_->absoluteFrameBase(), 6);
    EXPECT_EQ(manager_->bufferedSampleCount(), 0U);
    // The second window starts with the last two frames of the first mel.
    EXPECT_EQ(script_->melWindows.at(1),
              (std::vector<float>{3, 4, 1001, 1002, 1003, 1004, 13, 14, 1011, 1012, 1013, 1014}));
    // The scripted encoder adds 1 to this cache in each chunk, so the third chunk sees 2, and the
    // length has gone from 1 to 3.
    EXPECT_EQ(script_->cacheChannels.at(2), (std::vector<float>{2, 2}));
    EXPECT_EQ(script_->cacheLens.at(2), 3);
    // Frames 0, 1 of chunk 0: "b" then "▁c"; chunk 1 nothing; chunk 2 frame 0: "d".
    EXPECT_EQ(tokenIds(), (std::vector<std::int64_t>{1, 2, 3}));
    // The callback gets the whole transcript so far, once for a chunk that adds tokens: chunk 0
    // reports its two tokens together and chunk 1 nothing.
    EXPECT_EQ(partials, (std::vector<std::string>{"b c", "b cd"}));
    const std::vector<TokenTiming> timings = manager_->getTokenTimings();
    EXPECT_EQ(timings[0].token, "b");
    EXPECT_EQ(timings[1].token, "▁c");
    EXPECT_DOUBLE_EQ(timings[1].startTime, 1 * 0.08);
    EXPECT_DOUBLE_EQ(timings[2].startTime, 4 * 0.08);
    EXPECT_DOUBLE_EQ(timings[2].endTime, 4 * 0.08 + 0.08);
    EXPECT_EQ(timings[2].confidence, 1.0F);
    // The prediction network carries the last token and its state across
    // chunks: chunk 1 starts from "▁c" after two steps, the last step follows "d".
    EXPECT_EQ(script_->stepTokens.at(4), 2);
    EXPECT_EQ(script_->stepHidden.at(4), 2);
    EXPECT_EQ(script_->stepTokens.back(), 3);
    EXPECT_EQ(script_->stepHidden.back(), 3);
}

TEST_F(StreamingNemotronAsrManagerTests, AFrameEmitsAtMostTenTokens) {
    // None of these answers is a blank, so only the limit can move decoding on. Frame 0 takes ten
    // of them, and the eleventh falls on frame 1 at 0.08 s.
    script_->answers = std::deque<std::int64_t>(11, 2);
    load();
    feed();
    const std::vector<TokenTiming> timings = manager_->getTokenTimings();
    ASSERT_EQ(timings.size(), 11U);
    EXPECT_TRUE(std::all_of(timings.begin(), timings.begin() + 10,
                            [](const TokenTiming& timing) { return timing.startTime == 0; }));
    EXPECT_DOUBLE_EQ(timings[10].startTime, 0.08);
    // Frame 1 starts from the tenth token with the state after it.
    EXPECT_EQ(script_->stepTokens.at(10), 2);
    EXPECT_EQ(script_->stepHidden.at(10), 10);
    EXPECT_EQ(script_->stepFrames.at(10), 1);
}

TEST_F(StreamingNemotronAsrManagerTests, TokenTimesCountFromTheFrameBase) {
    // Two chunks of 14 frames pass without a token. A token on the next frame must start at 28 *
    // 0.08 = 2.24 s, which shows that the base also advances over chunks that emit nothing.
    script_->encoderFrames = 14;
    load();
    int callbacks = 0;
    manager_->setPartialCallback([&](const std::string&) { ++callbacks; });
    feed(2);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(manager_->processedChunks(), 2);
    EXPECT_EQ(manager_->absoluteFrameBase(), 28);

    script_->answers = {3};
    feed();
    const std::vector<TokenTiming> timings = manager_->getTokenTimings();
    ASSERT_EQ(timings.size(), 1U);
    EXPECT_NEAR(timings[0].startTime, 2.24, 1e-12);
    EXPECT_NEAR(timings[0].endTime, 2.32, 1e-12);
    EXPECT_EQ(callbacks, 1);
}

TEST_F(StreamingNemotronAsrManagerTests, MissingCacheOutputKeepsTheOldCache) {
    script_->omittedOutputs = {"cache_time_out"};
    load();
    feed(2);
    // A missing cache output is no error, unlike a missing mel, encoded or decoder state output:
    // the encoder gets the previous cache again, while the channel cache still advances.
    EXPECT_EQ(script_->cacheTimes.at(1), (std::vector<float>{0, 0}));
    EXPECT_EQ(script_->cacheChannels.at(1), (std::vector<float>{1, 1}));
    EXPECT_EQ(manager_->processedChunks(), 2);
}

TEST_F(StreamingNemotronAsrManagerTests, FusedModelReplacesDecoderAndJoint) {
    script_->answers = {1, 4, 2};
    load(true);
    EXPECT_EQ(models_->loaded.back(), "decoder_joint.mlmodelc");
    feed();
    EXPECT_EQ(tokenIds(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(models_->decoder->calls(), 0);
    EXPECT_EQ(models_->joint->calls(), 0);
    // Two steps for each of two frames: a token, then the blank that ends the frame. The last
    // blank comes from the empty queue.
    EXPECT_EQ(models_->decoderJoint->calls(), 4);
    // After the blank the same token and state are fed again.
    EXPECT_EQ(script_->stepTokens, (std::vector<float>{4, 1, 1, 2}));
    EXPECT_EQ(script_->stepHidden, (std::vector<float>{0, 1, 1, 2}));
}

TEST_F(StreamingNemotronAsrManagerTests, WholeChunksAreProcessedAndFinishPadsTheRest) {
    // Set before load() so that the metadata carries it. 224 frames of 160 samples make 35840
    // samples, 2240 ms at 16 kHz, and the two cached frames bring the window to 226.
    script_->geometry.chunkMelFrames = 224;
    script_->geometry.chunkMs = 2240;
    script_->geometry.totalMelFrames = 226;
    script_->melFrames = 224;
    load();
    EXPECT_EQ(manager_->config().chunkSamples(), 35840);
    const std::vector<float> samples = ramp(80000);
    manager_->appendAudio(monoBuffer(samples));
    manager_->processBufferedAudio();
    EXPECT_EQ(manager_->processedChunks(), 2);
    // 80000 - 2 * 35840 = 8320 samples are too few for a chunk and wait for finish.
    EXPECT_EQ(manager_->bufferedSampleCount(), 8320U);
    EXPECT_EQ(script_->audio.at(1),
              std::vector<float>(samples.begin() + 35840, samples.begin() + 71680));

    script_->answers = {0};
    EXPECT_EQ(manager_->finish(), "a");
    EXPECT_EQ(manager_->bufferedSampleCount(), 0U);
    const std::vector<float>& last = script_->audio.at(2);
    ASSERT_EQ(last.size(), 35840U);
    EXPECT_TRUE(std::equal(last.begin(), last.begin() + 8320, samples.begin() + 71680));
    // 35840 - 8320 = 27520 zeros of padding. The count starts after the audio, because the ramp
    // itself holds a zero every 1000 samples.
    EXPECT_EQ(std::count(last.begin() + 8320, last.end(), 0.0F), 27520);
}

TEST_F(StreamingNemotronAsrManagerTests, FinishHandsOutTheUtteranceAndTheStreamGoesOn) {
    script_->answers = {0, 1, 4, 2};
    load();
    feed();
    // Ten samples make no full chunk, so process returns an empty text although tokens are already
    // held. The samples stay buffered, and the finish below pads them into a second chunk.
    EXPECT_EQ(manager_->process(monoBuffer(ramp(10))), "");
    const StreamingNemotronAsrManager::TimedTranscript first = manager_->finishWithTokenTimings();
    EXPECT_EQ(first.text, "ab c");
    EXPECT_EQ(first.timings.size(), 3U);
    EXPECT_TRUE(manager_->getTokenTimings().empty());
    EXPECT_EQ(manager_->getPartialTranscript(), "");

    // With no audio left this finish runs no chunk, so the count of 3 below is the first feed, the
    // padded rest and the feed that follows.
    const StreamingNemotronAsrManager::TimedTranscript second = manager_->finishWithTokenTimings();
    EXPECT_EQ(second.text, "");
    EXPECT_TRUE(second.timings.empty());

    // Without a reset the times continue from the frames before.
    script_->answers = {3};
    feed();
    EXPECT_DOUBLE_EQ(manager_->getTokenTimings().at(0).startTime, 4 * 0.08);
    EXPECT_EQ(manager_->processedChunks(), 3);

    manager_->reset();
    EXPECT_EQ(manager_->absoluteFrameBase(), 0);
    EXPECT_EQ(manager_->processedChunks(), 0);
    EXPECT_TRUE(manager_->getTokenTimings().empty());
    script_->answers = {3};
    // The script keeps recording across streams, so the first step of the new one has to be found
    // by position.
    const std::size_t firstStep = script_->stepTokens.size();
    feed();
    EXPECT_DOUBLE_EQ(manager_->getTokenTimings().at(0).startTime, 0);
    // A new stream starts from zero caches, the blank token and no mel cache.
    EXPECT_EQ(script_->cacheLens.back(), 1);
    EXPECT_EQ(script_->melWindows.back().at(0), 0);
    EXPECT_EQ(script_->stepTokens.at(firstStep), 4);
    EXPECT_EQ(script_->stepHidden.at(firstStep), 0);
}

TEST_F(StreamingNemotronAsrManagerTests, AFailedChunkStaysBufferedWithTheStreamBeforeIt) {
    script_->encoderFrames = 3;
    // Frame 0 emits token 1 and ends with a blank; the first step of frame 1 takes -1, which makes
    // the scripted model throw.
    script_->answers = {1, 4, -1};
    load();
    int callbacks = 0;
    manager_->setPartialCallback([&](const std::string&) { ++callbacks; });
    manager_->appendAudio(monoBuffer(ramp(script_->geometry.chunkSamples() + 5)));
    EXPECT_THROW(manager_->processBufferedAudio(), ml::MLModelError);

    // Frame base, chunk count and buffer move only when a chunk completes, and no callback runs
    // for a failed one. The token from frame 0 stays in the list all the same.
    EXPECT_EQ(tokenIds(), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(manager_->absoluteFrameBase(), 0);
    EXPECT_EQ(manager_->processedChunks(), 0);
    EXPECT_EQ(manager_->bufferedSampleCount(), 645U);
    EXPECT_EQ(callbacks, 0);

    // The retry feeds the same audio against the advanced caches, from the
    // token and state of before the chunk.
    manager_->processBufferedAudio();
    EXPECT_EQ(script_->audio.at(1), script_->audio.at(0));
    EXPECT_EQ(script_->cacheChannels.at(1), (std::vector<float>{1, 1}));
    EXPECT_EQ(script_->melWindows.at(1).at(0), 3);
    // The failed attempt took steps 0 to 2, so index 3 is the first step of the retry.
    EXPECT_EQ(script_->stepTokens.at(3), 4);
    EXPECT_EQ(script_->stepHidden.at(3), 0);
    EXPECT_EQ(manager_->processedChunks(), 1);
    EXPECT_EQ(manager_->absoluteFrameBase(), 3);
    EXPECT_EQ(manager_->bufferedSampleCount(), 5U);
}

TEST_F(StreamingNemotronAsrManagerTests, FailedFinishKeepsThePaddedChunkAndTheTokens) {
    script_->answers = {2, 4, -1};
    load();
    manager_->appendAudio(monoBuffer(ramp(100)));
    EXPECT_THROW(manager_->finish(), ml::MLModelError);
    // The 100 samples were padded to a full chunk before decoding, and the padded chunk is what
    // stays. The second finish processes it and adds "d" to the "c" kept from the first attempt.
    EXPECT_EQ(manager_->bufferedSampleCount(), 640U);
    EXPECT_EQ(manager_->getPartialTranscript(), "c");
    script_->answers = {3};
    EXPECT_EQ(manager_->finish(), "cd");
    EXPECT_EQ(manager_->bufferedSampleCount(), 0U);
}

// One way for a model output to be unusable. arrange is a plain function pointer, so its lambdas
// cannot capture anything. name becomes part of the test name and must be unique and made of
// letters, digits or underscores; message is compared in full.
struct BadOutputCase {
    const char* name;
    void (*arrange)(NemotronScript&);
    bool fused;
    const char* message;
};

class StreamingNemotronAsrManagerBadOutputTests
    : public StreamingNemotronAsrManagerTests,
      public testing::WithParamInterface<BadOutputCase> {};

// Loading succeeds with these scripts, because outputs are first seen when a chunk runs. An
// unusable output is an ASRError, whereas a model that throws comes through as an MLModelError, as
// in the failed chunk test. Either way the chunk stays buffered.
TEST_P(StreamingNemotronAsrManagerBadOutputTests, IsAProcessingFailure) {
    GetParam().arrange(*script_);
    load(GetParam().fused);
    manager_->appendAudio(monoBuffer(ramp(640)));
    try {
        manager_->processBufferedAudio();
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
        EXPECT_EQ(error.message(), GetParam().message);
    }
    EXPECT_EQ(manager_->processedChunks(), 0);
    EXPECT_EQ(manager_->bufferedSampleCount(), 640U);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, StreamingNemotronAsrManagerBadOutputTests,
    testing::Values(
        BadOutputCase{"MissingMel", [](NemotronScript& s) { s.omittedOutputs = {"mel"}; }, false,
                      "Preprocessor failed to produce mel output"},
        BadOutputCase{"MelWithTooFewRows",
                      [](NemotronScript& s) {
                          // The rank and frame count are right here, but the scripted mel needs
                          // two rows.
                          s.melShape = {{1, 1, 4}};
                      },
                      false, "Preprocessor failed to produce mel output"},
        BadOutputCase{"MelOfRankTwo",
                      [](NemotronScript& s) {
                          s.melShape = {{2, 4}};
                      },
                      false, "Preprocessor failed to produce mel output"},
        BadOutputCase{"MissingEncoded", [](NemotronScript& s) { s.omittedOutputs = {"encoded"}; },
                      false, "Encoder failed to produce output"},
        BadOutputCase{"EncodedOfRankTwo",
                      [](NemotronScript& s) {
                          s.encodedShape = {{2, 2}};
                      },
                      false, "Encoder failed to produce output"},
        BadOutputCase{"MissingDecoderState",
                      [](NemotronScript& s) { s.omittedOutputs = {"c_out"}; }, false,
                      "Decoder failed"},
        BadOutputCase{"DecoderOutOfRankTwo",
                      [](NemotronScript& s) {
                          s.decoderOutShape = {{1, 3}};
                      },
                      false, "Decoder failed"},
        BadOutputCase{"MissingLogits", [](NemotronScript& s) { s.omittedOutputs = {"logits"}; },
                      false, "Joint failed"},
        BadOutputCase{"EmptyLogits",
                      [](NemotronScript& s) {
                          s.logitsShape = {{1, 0}};
                      },
                      false, "Joint failed"},
        BadOutputCase{"FusedMissingState", [](NemotronScript& s) { s.omittedOutputs = {"h_out"}; },
                      true, "Fused decoder_joint failed"},
        BadOutputCase{"FusedEmptyLogits", [](NemotronScript& s) { s.logitsShape = {{0}}; }, true,
                      "Fused decoder_joint failed"}),
    [](const testing::TestParamInfo<BadOutputCase>& info) { return info.param.name; });

TEST_F(StreamingNemotronAsrManagerTests, ResetLogsAFailedRebuildInsteadOfThrowing) {
    load();
    NemotronStreamingConfig broken = manager_->config();
    // No cache array can be made with a negative dimension, so rebuilding the states in reset
    // fails.
    broken.cacheChannelShape = {1, -1};
    manager_->setConfig(broken);
    // Installed after load(), so the messages of loading do not add to the single one expected.
    const auto logs = test::RecordingLogSink::install();
    EXPECT_NO_THROW(manager_->reset());
    const std::vector<std::string> messages = logs.sink().messages("NemotronStreaming");
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_TRUE(messages[0].starts_with("Failed to reset states: ")) << messages[0];
}

TEST_F(StreamingNemotronAsrManagerTests, CleanupReleasesModelsUntilTheNextLoad) {
    load();
    manager_->appendAudio(monoBuffer(ramp(700)));
    const auto logs = test::RecordingLogSink::install();
    manager_->cleanup();
    EXPECT_EQ(logs.sink().messages("NemotronStreaming"),
              (std::vector<std::string>{"StreamingNemotronAsrManager resources cleaned up"}));
    EXPECT_EQ(manager_->bufferedSampleCount(), 0U);
    // Cleanup drops the models and the audio but keeps the configuration read from the metadata,
    // hence 40ms and not the built-in 2240ms.
    EXPECT_EQ(manager_->displayName(), "Nemotron 0.6B (40ms)");
    manager_->appendAudio(monoBuffer(ramp(700)));
    EXPECT_THROW(manager_->processBufferedAudio(), ASRError);
    // Loading does not clear the buffer: the 700 samples appended after the cleanup outlast the
    // refused call and the load, and give one chunk with 60 samples left over.
    manager_->loadModelsFrom(models_->writeFolder());
    manager_->processBufferedAudio();
    EXPECT_EQ(manager_->processedChunks(), 1);
}

TEST_F(StreamingNemotronAsrManagerTests, CallbackCannotProcessOnTheSameEngine) {
    script_->answers = {1};
    load();
    bool refused = false;
    manager_->setPartialCallback([&](const std::string&) {
        try {
            // Getters work inside the callback, but processing there throws ReentrantCallError.
            // The callback catches it, so the outer call goes on and counts its chunk.
            manager_->processBufferedAudio();
        } catch (const ReentrantCallError&) {
            refused = true;
        }
    });
    feed();
    EXPECT_TRUE(refused);
    EXPECT_EQ(manager_->processedChunks(), 1);
}

} // namespace
} // namespace kestrune
