/*
 * Drives the multilingual streaming manager through whole chunks of audio with scripted models, so
 * that each result can be traced to a number the test chose. The audio's first sample travels
 * through the mel into the encoder script, which records it together with the thread and the
 * incoming time cache, while the scripted decoder and joint hand out the answers a test lists.
 * Tests set frames_ and omitted_ first, then call install, then feed audio through process or
 * processChunk. They check the buffer, caches, tokens and counters after success and after
 * failure, and the last group checks punctuation tidying without a manager.
 */
#include "ASR/Parakeet/Streaming/Nemotron/MultilingualTestModels.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronEnergyGate.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronStagedChunkEncoder.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "ScriptedMultilingualDecodeModels.h"
#include "Support/EnvironmentOverride.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace kestrune {
namespace {

using Manager = StreamingNemotronMultilingualAsrManager;
using DecodeModels = test::ScriptedMultilingualDecodeModels;
using ml::MLMultiArray;
using F = ml::MLMultiArrayDataType;

// Goes with chunkMelFrames = 112 in SetUp, at 160 samples for a mel frame (112 * 160 = 17920).
// Changing one without the other would move the chunk borders the tests count on.
constexpr std::int64_t chunkSamples = 17920;
// The mel columns the scripted preprocessor returns for a chunk. With the two cached columns in
// front they make the six the encoder takes.
constexpr std::int64_t melFrames = 4;
constexpr std::int64_t projectionWidth = 640;

// One encoder run: the chunk it saw (the first sample of its audio) and on
// which thread, with the first element of its time cache.
struct EncoderRun {
    // Works as the chunk's identity: audio() fills the first chunk with 1, the second with 2 and
    // so on.
    float chunk = 0;
    std::thread::id thread;
    // Counts how many encoder runs the incoming cache has been through, since the script adds 1 to
    // it on each run. A first run sees 0, and a run that continues from it sees 1.
    float cacheTime = 0;
};

// A preprocessor whose mel repeats the chunk's first sample, an encoder whose
// frames repeat the mel's first own column and whose caches grow by 1 per
// run, the scripted bare decoder and joint, and optionally a batched joint
// that always answers blank. Runs are recorded from any thread.
class StreamingNemotronMultilingualAsrManagerChunkTests : public testing::Test {
protected:
    void SetUp() override {
        folder_ = test::temporaryTestFolder("multilingual-chunks");
        std::filesystem::remove_all(folder_);
        test::writeTextFile(folder_ / "tokenizer.json", DecodeModels::vocabulary);
        test::writeTextFile(folder_ / "metadata.json", test::multilingualMetadata);
        // The file gives a complete configuration; the fields below are then shrunk to fit the
        // scripted models.
        config_ = NemotronMultilingualStreamingConfig::fromFile(folder_ / "metadata.json");
        config_.chunkMelFrames = 112;
        config_.melFeatures = 2;
        config_.preEncodeCache = 2;
        // Must equal preEncodeCache plus melFrames (2 + 4 = 6) and match the mel input in the
        // encoder's description.
        config_.totalMelFrames = 6;
        config_.blankIdx = DecodeModels::blank;
        config_.langTagTokenIds = {3, 4};
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Loads the scripted models into the manager. Call it after setting frames_ and omitted_,
    // because encoder() writes both into the model description at this point. Decoder answers can
    // be set later, as several tests do.
    void install(bool batched = false) {
        // The scripted state is built just to borrow its bare decoder and joint; the manager keeps
        // a decoding state of its own.
        NemotronMultilingualDecodingState decoding =
            decodeModels_.state({false, false, false, true});
        SharedNemotronMultilingualModels::Models models{preprocessor(), encoder()};
        models.decoder = decoding.models.decoder;
        models.joint = decoding.models.joint;
        if (batched) {
            models.jointNoEncProjBatched = batchedJoint();
        }
        manager_.loadFromShared(SharedNemotronMultilingualModels(
            std::move(models), config_,
            std::make_shared<const NemotronMultilingualTokenizer>(folder_ / "tokenizer.json",
                                                                  config_.langTagTokenIds),
            {}));
    }

    ml::MLModel preprocessor() {
        ml::MLModelDescription description{{test::feature("audio", F::float32, {1, chunkSamples}),
                                            test::feature("audio_length", F::int32, {1})},
                                           {test::feature("mel", F::float32, {1, 2, melFrames})},
                                           {}};
        auto script = [this](const ml::TensorViewMap& inputs) {
            const std::vector<float> audio = test::floatsOf(inputs.at("audio"));
            {
                // The lock is held for the append alone. Recording has to be guarded because the
                // manager runs chunk work on a second thread.
                const std::lock_guard lock(mutex_);
                audios_.push_back(audio);
            }
            ml::TensorBufferMap outputs;
            // Fills both mel features over four frames with the first sample, so the encoder can
            // recognize the chunk from a single element.
            outputs.emplace("mel",
                            test::buffer<float>({1, 2, melFrames},
                                                std::vector<float>(2 * melFrames, audio[0])));
            return outputs;
        };
        return test::scriptedModel("preprocessor", std::move(description),
                                   std::make_shared<test::ScriptedTorchModel>(script));
    }

    ml::MLModel encoder() {
        std::vector<ml::MLFeatureDescription> outputs{
            test::feature("encoded", F::float32, {1, 2, frames_}),
            test::feature("encoder_proj", F::float32, {1, frames_, projectionWidth}),
            test::feature("cache_channel_out", F::float32, {1, 1, 2, 2}),
            test::feature("cache_time_out", F::float32, {1, 1, 2, 1}),
            test::feature("cache_len_out", F::int32, {1})};
        // An omitted output is taken out of the description as well as out of the results, so the
        // model stays consistent with what it declares.
        std::erase_if(outputs, [this](const ml::MLFeatureDescription& output) {
            return omitted_.contains(output.name);
        });
        ml::MLModelDescription description{
            {test::feature("mel", F::float32, {1, 2, 6}),
             test::feature("mel_length", F::int32, {1}),
             test::feature("cache_channel", F::float32, {1, 1, 2, 2}),
             test::feature("cache_time", F::float32, {1, 1, 2, 1}),
             test::feature("cache_len", F::int32, {1}), test::feature("prompt_id", F::int32, {1})},
            outputs,
            {}};
        auto script = [this](const ml::TensorViewMap& inputs) {
            const std::vector<float> mel = test::floatsOf(inputs.at("mel"));
            // The mel is laid out feature by feature, six columns each. Elements 0 and 1 are the
            // cached columns of the first feature, so element 2 is the first that belongs to this
            // chunk.
            const float chunk = mel.at(2); // The chunk's first column, after the cache.
            // Holds for the first chunk too: the length covers the cache columns even when no
            // earlier mel exists.
            EXPECT_EQ(test::floatsOf(inputs.at("mel_length")).at(0), 6);
            {
                const std::lock_guard lock(mutex_);
                encoderRuns_.push_back({chunk, std::this_thread::get_id(),
                                        test::floatsOf(inputs.at("cache_time")).at(0)});
            }
            ml::TensorBufferMap outputs;
            // Returns the incoming cache with 1 added to each element, which makes the number of
            // accepted runs readable from the cache. It holds the inputs by reference and is used
            // only within this call.
            const auto grown = [&inputs](const char* name, const std::vector<std::int64_t>& shape) {
                std::vector<float> values = test::floatsOf(inputs.at(name));
                for (float& value : values) {
                    value += 1;
                }
                return test::buffer<float>(shape, values);
            };
            // Both encoder outputs have constant contents; which tokens come out is decided by the
            // scripted answers, not by these values.
            outputs.emplace("encoded", test::buffer<float>({1, 2, frames_},
                                                           std::vector<float>(2 * frames_, chunk)));
            outputs.emplace("encoder_proj",
                            test::buffer<float>({1, frames_, projectionWidth},
                                                std::vector<float>(frames_ * projectionWidth, 1)));
            outputs.emplace("cache_channel_out", grown("cache_channel", {1, 1, 2, 2}));
            outputs.emplace("cache_time_out", grown("cache_time", {1, 1, 2, 1}));
            outputs.emplace(
                "cache_len_out",
                test::buffer<std::int32_t>(
                    {1}, {static_cast<std::int32_t>(test::floatsOf(inputs.at("cache_len"))[0])}));
            // The outputs are built in full and the omitted ones removed at the end, so the cache
            // arithmetic stays the same in the failure tests.
            for (const std::string& name : omitted_) {
                outputs.erase(name);
            }
            return outputs;
        };
        return test::scriptedModel("encoder", std::move(description),
                                   std::make_shared<test::ScriptedTorchModel>(script));
    }

    // Gives blank the highest logit in all eight rows, so a speculative pass over a chunk accepts
    // silence and emits no token.
    ml::MLModel batchedJoint() {
        ml::MLModelDescription description{
            {test::feature("encoder_proj", F::float32, {1, 8, projectionWidth}),
             test::feature("decoder", F::float32, {1, DecodeModels::hidden, 1})},
            {test::feature("logits", F::float32, {1, 8, 1, DecodeModels::blank + 1})},
            {}};
        auto script = [this](const ml::TensorViewMap&) {
            ++batchedCalls_;
            std::vector<float> logits(8 * (DecodeModels::blank + 1), 0);
            for (std::int64_t row = 0; row < 8; ++row) {
                // Rows lie one after another, blank + 1 logits wide, and blank is the last entry
                // of its row.
                logits[static_cast<std::size_t>(row * (DecodeModels::blank + 1) +
                                                DecodeModels::blank)] = 1;
            }
            ml::TensorBufferMap outputs;
            outputs.emplace("logits",
                            test::buffer<float>({1, 8, 1, DecodeModels::blank + 1}, logits));
            return outputs;
        };
        return test::scriptedModel("joint_noencproj_batched", std::move(description),
                                   std::make_shared<test::ScriptedTorchModel>(script));
    }

    // `chunks` chunks, chunk k holding k + 1 in every sample.
    static std::vector<float> audio(int chunks) {
        std::vector<float> samples;
        for (int chunk = 0; chunk < chunks; ++chunk) {
            samples.insert(samples.end(), chunkSamples, static_cast<float>(chunk + 1));
        }
        return samples;
    }

    // Returns a copy made under the lock, so a test can walk through it without holding the mutex.
    std::vector<EncoderRun> encoderRuns() {
        const std::lock_guard lock(mutex_);
        return encoderRuns_;
    }

    // Both variables are removed for the length of a test, so settings in the surrounding
    // environment cannot change which decoder or thread is used. A test that needs a value puts a
    // shorter-lived override on top.
    test::EnvironmentOverride speculative_{Manager::smartSpeculativeVariable, std::nullopt};
    test::EnvironmentOverride tripleStage_{NemotronStagedChunkEncoder::disableVariable,
                                           std::nullopt};
    std::filesystem::path folder_;
    NemotronMultilingualStreamingConfig config_;
    DecodeModels decodeModels_;
    Manager manager_;
    // Encoder frames for a chunk; the absolute frame base grows by this much with each encoded
    // chunk.
    std::int64_t frames_ = 2;
    std::set<std::string> omitted_;
    std::mutex mutex_;
    std::vector<EncoderRun> encoderRuns_;
    std::vector<std::vector<float>> audios_;
    int batchedCalls_ = 0;
};

TEST_F(StreamingNemotronMultilingualAsrManagerChunkTests,
       TwoChunksInOneCallEncodeTheSecondOnceOffTheProcessingThread) {
    install();
    // Answers are used one by one, and 9 emits nothing and moves to the next frame. So 0 falls on
    // frame 0 and the next two 9s finish frames 0 and 1; the third passes frame 0 of chunk 2, and
    // 1 falls on its frame 1.
    decodeModels_.answers = {0, 9, 9, 9, 1};
    // The call returns an empty text although two tokens were decoded; they are read through
    // accumulatedTokenIds below.
    EXPECT_EQ(manager_.process(audio(2)), "");

    const std::vector<EncoderRun> runs = encoderRuns();
    ASSERT_EQ(runs.size(), 2U);
    EXPECT_EQ(runs[0].chunk, 1);
    EXPECT_EQ(runs[0].thread, std::this_thread::get_id());
    EXPECT_EQ(runs[1].chunk, 2);
    EXPECT_NE(runs[1].thread, std::this_thread::get_id());
    // The staged run continued from the first chunk's caches.
    EXPECT_EQ(runs[1].cacheTime, 1);
    EXPECT_EQ(manager_.processedChunks(), 2);
    // Two chunks of two frames each.
    EXPECT_EQ(manager_.absoluteFrameBase(), 4);
    EXPECT_EQ(manager_.accumulatedTokenIds(), (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(manager_.bufferedSampleCount(), 0U);
    // The staged result must be used up with its chunk; if it stayed, the following chunk could be
    // decoded from old frames.
    EXPECT_FALSE(manager_.streamState().prefetchedEncoded);
    EXPECT_EQ(manager_.streamState().cacheTime->value(0), 2);
    EXPECT_EQ(manager_.statistics().chunkCount, 2);
    // Tokens at frame 0 of the first chunk and frame 1 of the second.
    const std::vector<TokenTiming> timings = manager_.accumulatedTokenTimings();
    ASSERT_EQ(timings.size(), 2U);
    // The second chunk starts at frame 2, so its frame 1 is absolute frame 3, and 3 * 0.08 gives
    // 0.24 seconds.
    EXPECT_DOUBLE_EQ(timings[1].startTime, 3 * 0.08);
}

TEST_F(StreamingNemotronMultilingualAsrManagerChunkTests,
       TheDisablingVariableEncodesOnTheMainThread) {
    install();
    // Set after install, so the switch takes effect when audio is processed and not when the
    // models are loaded.
    const test::EnvironmentOverride off(NemotronStagedChunkEncoder::disableVariable, "");
    manager_.process(audio(2));
    const std::vector<EncoderRun> runs = encoderRuns();
    ASSERT_EQ(runs.size(), 2U);
    EXPECT_EQ(runs[1].thread, std::this_thread::get_id());
    EXPECT_EQ(manager_.processedChunks(), 2);
}

TEST_F(StreamingNemotronMultilingualAsrManagerChunkTests,
       AMissingTimeCacheOutputKeepsTheCacheAndStagesNothing) {
    // Has to come before install, which builds the encoder's description.
    omitted_ = {"cache_time_out"};
    install();
    manager_.process(audio(2));

    const std::vector<EncoderRun> runs = encoderRuns();
    // Chunk 1 on the main thread, chunk 2 staged (dropped), chunk 2 again.
    ASSERT_EQ(runs.size(), 3U);
    EXPECT_EQ(runs[2].chunk, 2);
    EXPECT_EQ(runs[2].thread, std::this_thread::get_id());
    const Manager::StreamState state = manager_.streamState();
    // Without a new value the time cache keeps its initial 0. The channel cache shows 2, one for
    // each chunk accepted, so the dropped staged run left no trace in it although the encoder ran
    // three times.
    EXPECT_EQ(state.cacheTime->value(0), 0);
    EXPECT_EQ(state.cacheChannel->value(0), 2);
    EXPECT_EQ(manager_.processedChunks(), 2);
}

TEST_F(StreamingNemotronMultilingualAsrManagerChunkTests,
       AMissingEncoderOutputFailsAndTheChunkComesAgain) {
    omitted_ = {"encoded"};
    install();
    try {
        manager_.process(audio(1));
        FAIL() << "a chunk without encoder output was accepted";
    } catch (const ASRError& error) {
        EXPECT_STREQ(error.what(), "ASR processing failed: Encoder failed to produce output");
    }
    // The chunk leaves the buffer only after it has succeeded, which is what lets the next call
    // try it again.
    EXPECT_EQ(manager_.bufferedSampleCount(), static_cast<std::size_t>(chunkSamples));
    EXPECT_EQ(manager_.processedChunks(), 0);
    // The cache outputs that were present were taken.
    EXPECT_EQ(manager_.streamState().cacheChannel->value(0), 1);
    // The mel cache is not set by a failed chunk; otherwise the repeat would see the chunk's own
    // ending as its past.
    EXPECT_FALSE(manager_.streamState().melCache);

    // Empty audio adds nothing, but the call still works on what is buffered, so the same chunk is
    // encoded and fails a second time.
    EXPECT_THROW(manager_.process({}), ASRError);
    EXPECT_EQ(encoderRuns().size(), 2U);
    // Counts attempts, failed ones included, unlike processedChunks, which is still 0.
    EXPECT_EQ(manager_.statistics().chunkCount, 2);
}

TEST_F(StreamingNemotronMultilingualAsrManagerChunkTests,
       AFailureOnALaterFrameKeepsTheDecoderStateAndDropsTheStagedChunk) {
    install();
    int callbacks = 0;
    manager_.setPartialCallback([&callbacks](const std::string&) { ++callbacks; });
    // Frame 0 emits token 1 and ends at the 9; on frame 1 the -1 makes the scripted model throw.
    // The failure thus comes after a token was already emitted in the same chunk.
    decodeModels_.answers = {1, 9, -1};
    EXPECT_THROW(manager_.process(audio(2)), std::exception);

    const Manager::StreamState state = manager_.streamState();
    // The decoder state is written back once a chunk is complete, so the last token and both state
    // arrays still have their starting values, even though token 1 went through the decoder.
    EXPECT_EQ(state.lastToken, DecodeModels::blank);
    EXPECT_EQ(state.hState->value(0), 0);
    EXPECT_EQ(state.cState->value(0), 0);
    EXPECT_FALSE(state.prefetchedEncoded);
    EXPECT_EQ(callbacks, 0);
    // The emitted token is not rolled back, in contrast to the decoder state, the frame base and
    // the buffer.
    EXPECT_EQ(manager_.accumulatedTokenIds(), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(manager_.processedChunks(), 0);
    EXPECT_EQ(manager_.absoluteFrameBase(), 0);
    // Neither chunk has been consumed, although the second may already have been encoded by the
    // staged run.
    EXPECT_EQ(manager_.bufferedSampleCount(), static_cast<std::size_t>(2 * chunkSamples));

    // The failed chunk is encoded again on the processing thread by the
    // next call, not taken from the dropped staged run.
    manager_.process({});
    std::vector<float> mainThreadChunks;
    // Staged runs are filtered out by thread. What remains is chunk 1 from the failed call and
    // chunk 1 again from the repeat; chunk 2 is handled off this thread both times.
    for (const EncoderRun& run : encoderRuns()) {
        if (run.thread == std::this_thread::get_id()) {
            mainThreadChunks.push_back(run.chunk);
        }
    }
    EXPECT_EQ(mainThreadChunks, (std::vector<float>{1, 1}));
    EXPECT_EQ(manager_.processedChunks(), 2);
}

TEST_F(StreamingNemotronMultilingualAsrManagerChunkTests, NoEncoderFramesIsNoError) {
    frames_ = 0;
    install();
    // Calls the chunk step directly, so the sample buffer plays no part in this test.
    manager_.processChunk(audio(1), std::nullopt);
    EXPECT_EQ(manager_.processedChunks(), 1);
    EXPECT_EQ(manager_.absoluteFrameBase(), 0);
    // With no frames there is nothing to decode: the decoder is not called and the frame base
    // stays at 0, yet the chunk counts as processed.
    EXPECT_TRUE(decodeModels_.calls.empty());
    EXPECT_EQ(manager_.streamState().lastToken, DecodeModels::blank);
}

TEST_F(StreamingNemotronMultilingualAsrManagerChunkTests, TheChunkStepNeedsItsModelsAndState) {
    EXPECT_THROW(manager_.processChunk(audio(1), std::nullopt), ASRError);
    // The missing models are noticed before the chunk is counted, whereas a chunk that fails in
    // the encoder is counted.
    EXPECT_EQ(manager_.statistics().chunkCount, 0);
}

struct SwitchCase {
    const char* name;
    // No value means the variable is removed from the environment, which is a different case from
    // setting it to some text.
    std::optional<std::string> value;
    bool speculative;
};

// Takes the whole chunk fixture and adds a parameter, so the cases run with the same scripted
// models as the tests above.
class StreamingNemotronMultilingualSpeculativeSwitchTests
    : public StreamingNemotronMultilingualAsrManagerChunkTests,
      public testing::WithParamInterface<SwitchCase> {};

TEST_P(StreamingNemotronMultilingualSpeculativeSwitchTests, ChoosesTheDecoder) {
    // Lies over the fixture's own override of the same variable and is in place before the models
    // are loaded.
    const test::EnvironmentOverride setting(Manager::smartSpeculativeVariable, GetParam().value);
    install(true);
    manager_.process(audio(1));
    EXPECT_EQ(batchedCalls_ > 0, GetParam().speculative);
    // The two decoders exclude each other: when the batched joint is used and answers blank, the
    // bare joint is not called, and when speculation is off the opposite holds.
    EXPECT_EQ(decodeModels_.callsTo("joint").empty(), GetParam().speculative);
    // A chunk has two frames and a window has room for eight, so one window covers it.
    EXPECT_EQ(manager_.statistics().specWindowsTotal, GetParam().speculative ? 1 : 0);
}

// Speculation is on unless the variable says no, false or 0. Letter case does not matter, as "No"
// and "FALSE" show, and "off" is not among the recognized words, so it leaves speculation on.
INSTANTIATE_TEST_SUITE_P(
    Values, StreamingNemotronMultilingualSpeculativeSwitchTests,
    testing::Values(SwitchCase{"Absent", std::nullopt, true}, SwitchCase{"No", "No", false},
                    SwitchCase{"FALSE", "FALSE", false}, SwitchCase{"Zero", "0", false},
                    SwitchCase{"Off", "off", true}, SwitchCase{"One", "1", true},
                    SwitchCase{"Empty", "", true}),
    [](const testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

TEST_F(StreamingNemotronMultilingualAsrManagerChunkTests, OnePendingSampleIsPaddedToAChunk) {
    install();
    // Frame 0 emits token 0 and ends at the 9, then frame 1 emits token 1; the vocabulary turns
    // the two into "Hallo Welt", and the full stop comes from the punctuation setting.
    decodeModels_.answers = {0, 9, 1};
    manager_.setAppendTerminalPunctuation(true);
    manager_.process(std::vector<float>{0.5F});
    // One sample is far short of a chunk, so process just stores it and leaves the encoder alone
    // until finish.
    EXPECT_TRUE(encoderRuns().empty());

    EXPECT_EQ(manager_.finish(), "Hallo Welt.");
    ASSERT_EQ(audios_.size(), 1U);
    ASSERT_EQ(audios_[0].size(), static_cast<std::size_t>(chunkSamples));
    EXPECT_EQ(audios_[0][0], 0.5F);
    // The real sample stays in front and zeros follow it, so 17919 of the 17920 samples are
    // padding.
    EXPECT_EQ(std::count(audios_[0].begin(), audios_[0].end(), 0.0F), chunkSamples - 1);
    EXPECT_EQ(manager_.lastDecodeStats(), (Manager::DecodeStats{2, std::nullopt, 1}));
    EXPECT_EQ(manager_.lastFinishTokenTimings().size(), 2U);
    EXPECT_EQ(manager_.bufferedSampleCount(), 0U);

    // Nothing more: an empty text and a count of 0.
    EXPECT_EQ(manager_.finish(), "");
    EXPECT_EQ(manager_.lastDecodeStats().tokenCount, 0);
    // The second finish finds an empty buffer and does not pad it into a chunk of silence, so the
    // preprocessor has still run once.
    EXPECT_EQ(audios_.size(), 1U);
}

TEST_F(StreamingNemotronMultilingualAsrManagerChunkTests,
       ChunksStayInOrderAcrossTheDroppingOfTheDecodedFront) {
    install();
    // Chunk k holds k + 1; fed a chunk and a half at a time, so chunks
    // straddle calls, past the 16 chunks after which the front is dropped.
    const std::vector<float> samples = audio(20);
    // 17920 + 8960 = 26880 samples. The first call completes one chunk and leaves half a chunk
    // over; the second completes two and leaves nothing, and the pattern repeats. The fourteenth
    // and last call brings the remaining 8960 samples.
    const std::size_t step = chunkSamples + chunkSamples / 2;
    for (std::size_t start = 0; start < samples.size(); start += step) {
        const std::size_t end = std::min(samples.size(), start + step);
        manager_.process(std::span<const float>(samples.data() + start, end - start));
    }
    std::vector<float> chunks;
    // Runs come from two threads, but a staged chunk starts from the caches of the one before it,
    // so the order of recording is the order of the stream. A wrong offset after dropping the
    // front would show as a repeated, skipped or mixed number.
    for (const EncoderRun& run : encoderRuns()) {
        chunks.push_back(run.chunk);
    }
    std::vector<float> expected;
    for (int chunk = 1; chunk <= 20; ++chunk) {
        expected.push_back(static_cast<float>(chunk));
    }
    EXPECT_EQ(chunks, expected);
    EXPECT_EQ(manager_.processedChunks(), 20);
    EXPECT_EQ(manager_.bufferedSampleCount(), 0U);

    // Checks that counting and reading still line up after the front was dropped: one new sample
    // gives a count of 1 and is the first sample of the padded chunk.
    manager_.process(std::vector<float>{7.0F});
    EXPECT_EQ(manager_.bufferedSampleCount(), 1U);
    manager_.finish();
    EXPECT_EQ(audios_.back().front(), 7.0F);
    EXPECT_EQ(manager_.bufferedSampleCount(), 0U);
}

TEST_F(StreamingNemotronMultilingualAsrManagerChunkTests, AFailedFinishKeepsThePaddedTail) {
    install();
    // The first answer already throws, so finish fails after the tail has been padded but before a
    // token comes out.
    decodeModels_.answers = {-1};
    manager_.process(std::vector<float>{0.5F, 0.5F});
    EXPECT_THROW(manager_.finish(), std::exception);
    // The two samples have grown to a full chunk and stay buffered, so the audio is not lost with
    // the failed call.
    EXPECT_EQ(manager_.bufferedSampleCount(), static_cast<std::size_t>(chunkSamples));
    EXPECT_EQ(manager_.lastDecodeStats(), Manager::DecodeStats{});
}

TEST_F(StreamingNemotronMultilingualAsrManagerChunkTests, AnUnloadedRecognizerBuffersNothing) {
    EXPECT_THROW(manager_.process(audio(1)), ASRError);
    // The check for loaded models comes before the samples are stored; a refused call must not
    // leave audio behind for a later load.
    EXPECT_EQ(manager_.bufferedSampleCount(), 0U);
    EXPECT_THROW(manager_.finish(), ASRError);
    EXPECT_EQ(manager_.getPartialTranscript(), "");
}

// Runs only in the process that starts with a threshold set (see the test
// list): low, low, low, loud, low chunks with the default hangover of 2.
TEST_F(StreamingNemotronMultilingualAsrManagerChunkTests, TheEnergyGateDropsQuietChunks) {
    // A threshold of zero or less means the gate is off, and the counts below would not hold, so
    // the test is skipped.
    if (NemotronEnergyGate::vadRmsThreshold() <= 0) {
        GTEST_SKIP() << "needs " << NemotronEnergyGate::thresholdVariable;
    }
    install();
    const float quiet = 0.0F;
    const float loud = 0.9F;
    const float levels[] = {quiet, quiet, quiet, loud, quiet};
    std::vector<std::int64_t> frameBases;
    for (const float level : levels) {
        // Fed straight to the chunk step so that the frame base can be read after each single
        // chunk.
        manager_.processChunk(std::vector<float>(chunkSamples, level), std::nullopt);
        frameBases.push_back(manager_.absoluteFrameBase());
    }
    EXPECT_EQ(manager_.processedChunks(), 3);
    EXPECT_EQ(manager_.statistics().vadSkipCount, 2);
    // Skipped chunks are included here: three processed plus two skipped.
    EXPECT_EQ(manager_.statistics().chunkCount, 5);
    // An encoded chunk adds the script's 2 frames and a skipped one adds 14, so time keeps moving
    // through silence: 2, then 2 + 14 = 16, then 30, and 32 and 34 for the loud chunk and the
    // quiet one after it. The very first quiet chunk is still encoded.
    EXPECT_EQ(frameBases, (std::vector<std::int64_t>{2, 16, 30, 32, 34}));
    // Skipped chunks are dropped before the preprocessor, so it saw three.
    EXPECT_EQ(audios_.size(), 3U);
}

struct TidyCase {
    const char* name;
    const char* text;
    // Decides which full stop is added; without a language it is the ASCII one.
    std::optional<std::string> language;
    const char* expected;
};

class StreamingNemotronMultilingualTidyTests : public testing::TestWithParam<TidyCase> {};

TEST_P(StreamingNemotronMultilingualTidyTests, Tidies) {
    EXPECT_EQ(Manager::tidyTerminalPunctuation(GetParam().text, GetParam().language),
              GetParam().expected);
}

// Surrounding space is trimmed, the first letter is capitalized, even outside ASCII, and a full
// stop is added unless the text already ends in a mark such as an ellipsis or a full-width
// question mark. Chinese and Japanese codes get the ideographic full stop, including a code with a
// suffix like zh-Hans, but the match is case sensitive, so "ZH" gets the ASCII one. Text made of
// nothing but space comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, StreamingNemotronMultilingualTidyTests,
    testing::Values(TidyCase{"Plain", "  hello world ", std::nullopt, "Hello world."},
                    TidyCase{"Chinese", "  hello world ", "zh-Hans", "Hello world\u3002"},
                    TidyCase{"Japanese", "hello", "ja", "Hello\u3002"},
                    TidyCase{"CaseSensitiveCode", "hello", "ZH", "Hello."},
                    TidyCase{"Ellipsis", " wait\u2026 ", std::nullopt, "Wait\u2026"},
                    TidyCase{"FullWidthQuestion", "why\uFF1F", "zh", "Why\uFF1F"},
                    TidyCase{"NonAsciiFirst", "\u00e9t\u00e9", std::nullopt, "\u00c9t\u00e9."},
                    TidyCase{"OnlySpace", " \n ", std::nullopt, " \n "}),
    [](const testing::TestParamInfo<TidyCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrune
