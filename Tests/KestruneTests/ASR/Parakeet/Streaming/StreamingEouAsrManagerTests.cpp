/*
 * Drives the streaming engine with scripted encoder, prediction and joint networks, so the
 * chunking, token timing, end-of-utterance and error rules can be checked with exact numbers. A
 * test fills the fixture's queues, appends audio and lets the engine process it; each encoder call
 * takes the next scripted frames and records the inputs it was given. The networks reach those
 * queues and recordings through the fixture, so engines made in one test share them. Settings that
 * change the encoder's described outputs must be made before the engine is built.
 */
#include "Kestrune/ASR/Parakeet/Streaming/StreamingEouAsrManager.h"
#include "Kestrune/ML/MLModelError.h"
#include "Kestrune/Shared/Audio/AudioMelSpectrogram.h"
#include "Kestrune/Shared/Concurrency/ReentrantCallError.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/EnvironmentOverride.h"
#include "Support/RecordingLogSink.h"
#include "Support/ScriptedTorchModel.h"
#include "Support/TemporaryTestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace kestrune {
namespace {
namespace streamingEouAsrManagerTests {

using ml::MLMultiArrayDataType;
using Ids = std::vector<std::int64_t>;
using Frames = std::vector<float>;

constexpr auto float32 = MLMultiArrayDataType::float32;
constexpr auto int32 = MLMultiArrayDataType::int32;
// Channels per scripted encoder frame. The encoder output and the joint network's encoder_step
// input must agree on it.
constexpr std::int64_t width = 4;
// Token ids travel through the scripted networks inside float tensors. Ids this small are exact in
// a float, so comparing them with == is reliable.
constexpr float blank = static_cast<float>(RnntDecoder::blankId);
constexpr float eou = static_cast<float>(RnntDecoder::eouId);

// Copies a tensor into floats. An int32 tensor is converted value by value and any other type is
// read as float32, so other element types must not be passed in. The elements are read as one
// contiguous run.
std::vector<float> valuesOf(const ml::TensorView& view) {
    const auto count = static_cast<std::size_t>(ml::elementCount(view.shape));
    std::vector<float> values(count);
    for (std::size_t index = 0; index < count; ++index) {
        values[index] = view.elementType == ml::TensorElementType::int32
                            ? static_cast<float>(static_cast<const std::int32_t*>(view.data)[index])
                            : static_cast<const float*>(view.data)[index];
    }
    return values;
}

// A recognizable test signal: a slow sine whose phase follows the sample index.
std::vector<float> signal(std::size_t count, std::size_t start = 0) {
    std::vector<float> samples(count);
    for (std::size_t index = 0; index < count; ++index) {
        samples[index] = 0.5F * std::sin(0.013F * static_cast<float>(start + index));
    }
    return samples;
}

// Reference features from a new spectrogram object for each call, so nothing can carry over from
// one chunk to the next.
std::vector<float> melOf(std::vector<float> samples) {
    AudioMelSpectrogram mel;
    return mel.computeFlat(samples, 0.0F).mel;
}

// An engine running scripted in-process networks. The encoder answers each
// chunk with the next scripted frame values (one value per encoder frame,
// the rest blank); the joint network emits a frame's value unless it is the
// token just fed to the prediction network, so a value is a token, 1024 the
// end-of-utterance symbol and 1026 a blank.
class StreamingEouAsrManagerTests : public testing::Test {
protected:
    // Frame values for the coming encoder calls, one entry per call that does not fail. Once the
    // queue is empty, the encoder answers with blanks only.
    std::deque<Frames> chunks;
    // One entry per encoder call, true meaning that the call throws. An empty queue means success.
    std::deque<bool> encoderFailures;
    // When false, encoded_output is left out of the model's description, although the script still
    // returns the tensor.
    bool describeEncodedOutput = true;
    // The encoder output's shape when it is not [1, width, frames].
    std::optional<std::vector<std::int64_t>> encodedShape;
    // The length cache's output shape when it is not [1].
    std::vector<std::int64_t> lengthCacheShape{1};

    // The recordings below also include calls that were scripted to fail, because the inputs are
    // stored before the failure is raised.
    std::vector<std::vector<float>> receivedMel;
    std::vector<std::int32_t> receivedLengths;
    std::vector<float> receivedChannelLengths;

    std::unique_ptr<StreamingEouAsrManager>
    makeEngine(StreamingChunkSize size = StreamingChunkSize::ms160, std::int64_t debounceMs = 1280,
               bool debugFeatures = false) {
        auto engine = std::make_unique<StreamingEouAsrManager>(ml::MLModelConfiguration{}, size,
                                                               debounceMs, debugFeatures);
        // The encoder script keeps a pointer to this fixture, so the engine must not be used after
        // the test object is gone.
        engine->useModels(encoderModel(size), decoderModel(), jointModel(), vocabulary());
        return engine;
    }

    struct Models {
        ml::MLModel encoder;
        ml::MLModel decoder;
        ml::MLModel joint;
    };
    // A fresh set of the scripted networks for ms160.
    Models engineModels() {
        return {encoderModel(StreamingChunkSize::ms160), decoderModel(), jointModel()};
    }

    static Tokenizer vocabulary() {
        const std::filesystem::path file = test::temporaryTestFolder("vocab") / "vocab.json";
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the tokenizer reads it.
        std::ofstream(file) << R"({"5": "\u2581five", "6": "\u2581six", "7": "\u2581seven",
                                   "8": "\u2581eight"})";
        return Tokenizer(file);
    }

    static void append(StreamingEouAsrManager& engine, const std::vector<float>& samples) {
        engine.appendAudio(AudioPCMBuffer::fromChannels(16000, {samples}).value());
    }

    // Runs one chunk worth of audio per scripted chunk through an ms160 or
    // ms1280 engine whose stream is aligned to the chunk shift.
    void runChunks(StreamingEouAsrManager& engine, std::size_t count) {
        const auto length = static_cast<std::size_t>(chunkSamples(engine.chunkSize()));
        const auto shift = static_cast<std::size_t>(shiftSamples(engine.chunkSize()));
        for (std::size_t chunk = 0; chunk < count; ++chunk) {
            // A processed chunk leaves length minus shift samples pending, so later rounds only
            // need the shift. For ms160 that is 2560 samples first and 1280 after that; for ms1280
            // shift and length are both 20480, so each round appends a full chunk.
            const std::size_t needed =
                engine.pendingSampleCount() >= length - shift && engine.pendingSampleCount() > 0
                    ? shift
                    : length;
            append(engine, std::vector<float>(needed, 0.0F));
            engine.processBufferedAudio();
        }
    }

private:
    ml::MLModel encoderModel(StreamingChunkSize size) {
        // One frame more than the engine should use. For ms160 that makes 3 frames, and a script
        // entry of two values leaves the third blank.
        const std::int64_t frames = validOutputLen(size) + 1;
        const std::int64_t melFrameCount = melFrames(size);
        const std::int64_t preCache = preCacheSize(size);
        auto script = [this, frames](const ml::TensorViewMap& inputs) {
            receivedMel.push_back(valuesOf(inputs.at("audio_signal")));
            receivedLengths.push_back(
                static_cast<std::int32_t>(valuesOf(inputs.at("audio_length")).at(0)));
            const float channelLength = valuesOf(inputs.at("cache_last_channel_len")).at(0);
            receivedChannelLengths.push_back(channelLength);
            if (!encoderFailures.empty()) {
                const bool fail = encoderFailures.front();
                // A failing call throws before the frame queue is touched, so the scripted frames
                // stay in place for the retry.
                encoderFailures.pop_front();
                if (fail) {
                    throw std::runtime_error("encoder failed");
                }
            }
            Frames values(static_cast<std::size_t>(frames), blank);
            if (!chunks.empty()) {
                // An entry must not have more values than the encoder has frames, since the copy
                // does not check the length.
                std::copy(chunks.front().begin(), chunks.front().end(), values.begin());
                chunks.pop_front();
            }
            std::vector<float> encoded;
            // The layout is [1, width, frames], so the whole row of frame values is repeated for
            // each channel. Any channel of frame t then holds the scripted value of t, and the
            // joint network can read it from element 0.
            for (std::int64_t i = 0; i < width; ++i) {
                encoded.insert(encoded.end(), values.begin(), values.end());
            }
            ml::TensorBufferMap result;
            const std::vector<std::int64_t> shape =
                encodedShape.value_or(std::vector<std::int64_t>{1, width, frames});
            // Cuts or pads the data to fit an overridden shape. For {1, 4}, the 12 values of ms160
            // shrink to 4, so the tensor itself is consistent and only its shape is unexpected.
            encoded.resize(static_cast<std::size_t>(ml::elementCount(shape)), blank);
            result.emplace("encoded_output", test::buffer<float>(shape, encoded));
            // Reports the incoming length plus one. Successive chunks therefore see 0, 1, 2 only
            // if the engine feeds this output back, and a return to 0 shows that the caches were
            // renewed.
            std::vector<std::int32_t> lengths(
                static_cast<std::size_t>(ml::elementCount(lengthCacheShape)),
                std::int32_t(channelLength) + 1);
            result.emplace("new_cache_last_channel_len",
                           test::buffer<std::int32_t>(lengthCacheShape, lengths));
            for (const char* name :
                 {"new_pre_cache", "new_cache_last_channel", "new_cache_last_time"}) {
                // Dropping the four characters of "new_" gives the matching input name, so
                // new_pre_cache answers with the pre_cache it received. These caches pass through
                // unchanged.
                const std::string input = std::string(name).substr(4);
                const ml::TensorView& view = inputs.at(input);
                result.emplace(name, test::buffer<float>(view.shape, valuesOf(view)));
            }
            return result;
        };
        std::vector<ml::MLFeatureDescription> outputs{
            test::feature("new_pre_cache", float32, {1, 128, preCache}),
            test::feature("new_cache_last_channel", float32, {17, 1, 70, 512}),
            test::feature("new_cache_last_time", float32, {17, 1, 512, 8}),
            test::feature("new_cache_last_channel_len", int32, lengthCacheShape),
        };
        if (describeEncodedOutput) {
            outputs.push_back(
                test::feature("encoded_output", float32,
                              encodedShape.value_or(std::vector<std::int64_t>{1, width, frames})));
        }
        return test::scriptedModel(
            "streaming_encoder",
            {{test::feature("audio_signal", float32, {1, 128, melFrameCount}),
              test::feature("audio_length", int32, {1}),
              test::feature("pre_cache", float32, {1, 128, preCache}),
              test::feature("cache_last_channel", float32, {17, 1, 70, 512}),
              test::feature("cache_last_time", float32, {17, 1, 512, 8}),
              test::feature("cache_last_channel_len", int32, {1})},
             outputs,
             {}},
            std::make_shared<test::ScriptedTorchModel>(script));
    }

    static ml::MLModel decoderModel() {
        auto script = [](const ml::TensorViewMap& inputs) {
            const float target = valuesOf(inputs.at("targets")).at(0);
            ml::TensorBufferMap result;
            // Fills the output with the token that was fed in, so the joint network can tell from
            // any element which token came last.
            result.emplace("decoder", test::buffer<float>({1, 640, 1}, Frames(640, target)));
            result.emplace("h_out", test::buffer<float>({1, 1, 640}, Frames(640, 0.0F)));
            result.emplace("c_out", test::buffer<float>({1, 1, 640}, Frames(640, 0.0F)));
            return result;
        };
        return test::scriptedModel(
            "decoder",
            {{test::feature("targets", int32, {1, 1}), test::feature("target_length", int32, {1}),
              test::feature("h_in", float32, {1, 1, 640}),
              test::feature("c_in", float32, {1, 1, 640})},
             {test::feature("decoder", float32, {1, 640, 1}),
              test::feature("h_out", float32, {1, 1, 640}),
              test::feature("c_out", float32, {1, 1, 640})},
             {}},
            std::make_shared<test::ScriptedTorchModel>(script));
    }

    static ml::MLModel jointModel() {
        auto script = [](const ml::TensorViewMap& inputs) {
            const float frame = valuesOf(inputs.at("encoder_step")).at(0);
            const float last = valuesOf(inputs.at("decoder_step")).at(0);
            // Ends the decoding of a frame. Frame value 5 first yields 5; once 5 has been fed
            // back, the same frame yields blank and the engine can move on. It also means that two
            // neighbouring frames with the same value give one token, so scripts need different
            // values for separate tokens.
            const auto token = static_cast<std::int32_t>(frame == last ? blank : frame);
            ml::TensorBufferMap result;
            result.emplace("token_id", test::buffer<std::int32_t>({1, 1, 1}, {token}));
            return result;
        };
        return test::scriptedModel("joint",
                                   {{test::feature("encoder_step", float32, {1, width, 1}),
                                     test::feature("decoder_step", float32, {1, 640, 1})},
                                    {test::feature("token_id", int32, {1, 1, 1})},
                                    {}},
                                   std::make_shared<test::ScriptedTorchModel>(script));
    }
};

TEST_F(StreamingEouAsrManagerTests, NamesItselfAfterTheWindowAndLogsItsSettings) {
    const auto logs = test::RecordingLogSink::install();
    const StreamingEouAsrManager engine({}, StreamingChunkSize::ms320, 1280, false);
    // The name shows the real window of 630 ms, not the 320 in the enumerator.
    EXPECT_EQ(engine.displayName(), "Parakeet EOU 120M (630ms)");
    EXPECT_EQ(logs.sink().messages("StreamingEOU"),
              std::vector<std::string>{"Initialized with chunk size: 630ms, EOU debounce: 1280ms"});
    EXPECT_EQ(StreamingEouAsrManager({}, StreamingChunkSize::ms1280, 0, false).displayName(),
              "Parakeet EOU 120M (1280ms)");
}

TEST_F(StreamingEouAsrManagerTests, ChunksOverlapAndAdvanceByTheShift) {
    auto engine = makeEngine();
    const std::vector<float> samples = signal(5120);

    // One sample short of a chunk, so nothing may run and nothing may be consumed.
    append(*engine, {samples.begin(), samples.begin() + 2559});
    engine->processBufferedAudio();
    EXPECT_TRUE(receivedMel.empty());
    EXPECT_EQ(engine->pendingSampleCount(), 2559u);

    append(*engine, {samples.begin() + 2559, samples.begin() + 2560});
    engine->processBufferedAudio();
    EXPECT_EQ(receivedMel.size(), 1u);
    // Only the shift is removed: 2560 - 1280 leaves 1280 samples to overlap with the next chunk.
    EXPECT_EQ(engine->pendingSampleCount(), 1280u);

    auto second = makeEngine();
    // The recordings belong to the fixture and still hold the first engine's chunk.
    receivedMel.clear();
    receivedLengths.clear();
    receivedChannelLengths.clear();
    append(*second, samples);
    second->processBufferedAudio();
    // 5120 samples give windows starting at 0, 1280 and 2560. A fourth would need samples up to
    // 6400, so the last 1280 stay pending.
    ASSERT_EQ(receivedMel.size(), 3u);
    for (std::size_t chunk = 0; chunk < 3; ++chunk) {
        const auto start = samples.begin() + static_cast<std::ptrdiff_t>(chunk * 1280);
        // Exact equality shows that each window's features come from its own 2560 samples, without
        // state from the window before.
        EXPECT_EQ(receivedMel[chunk], melOf({start, start + 2560})) << "chunk " << chunk;
    }
    EXPECT_EQ(receivedLengths, (std::vector<std::int32_t>{17, 17, 17}));
    // The length cache the encoder reports replaces the engine's own.
    EXPECT_EQ(receivedChannelLengths, (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(second->pendingSampleCount(), 1280u);
}

TEST_F(StreamingEouAsrManagerTests, TokensGetTimesPiecesAndPartialTranscripts) {
    auto engine = makeEngine();
    std::vector<std::string> partials;
    engine->setPartialTranscriptCallback(
        [&](const std::string& text) { partials.push_back(text); });
    chunks = {{5, blank}, {blank, blank}, {blank, 42}, {blank, 6}};

    runChunks(*engine, 4);

    EXPECT_EQ(engine->getPartialTranscript(), "five six");
    // Id 42 has no vocabulary entry. It appears here as a placeholder, keeps its timestamp and is
    // left out of the transcript.
    EXPECT_EQ(engine->getRawTokenStrings(),
              (std::vector<std::string>{"\u2581five", "<id:42>", "\u2581six"}));
    // Frame 1 of chunk 3 is (3 × 2 + 1) × 40 ms.
    EXPECT_EQ(engine->getTokenTimestampsMs(), (Ids{0, 200, 280}));
    // One call for each chunk that produced a token. The all-blank chunk 1 is silent, while the
    // unknown token in chunk 2 reports an unchanged "five".
    EXPECT_EQ(partials, (std::vector<std::string>{"five", "five", "five six"}));
    // The return value is empty even though the transcript already holds "five six"; text is read
    // through the getters, the callbacks or finish().
    EXPECT_EQ(engine->process(AudioPCMBuffer::fromChannels(16000, {signal(2560)}).value()), "");
}

TEST_F(StreamingEouAsrManagerTests, FinishPadsOneChunkAndClearsOnlyTheTranscript) {
    auto engine = makeEngine(StreamingChunkSize::ms160, 0);
    chunks = {{5, blank}, {eou, blank}, {6, blank}};
    const std::vector<float> tail = signal(100);
    append(*engine, tail);
    EXPECT_EQ(engine->finish(), "five");
    std::vector<float> padded = tail;
    padded.resize(2560, 0.0F);
    ASSERT_EQ(receivedMel.size(), 1u);
    // The 100 samples are followed by zeros up to 2560 before the features are computed.
    EXPECT_EQ(receivedMel.back(), melOf(padded));
    EXPECT_EQ(engine->pendingSampleCount(), 0u);
    EXPECT_EQ(engine->getTokenTimestampsMs(), Ids{});
    EXPECT_EQ(engine->finish(), "");
    // With no audio pending, finish() does not run the encoder at all.
    EXPECT_EQ(receivedMel.size(), 1u);

    // The end-of-utterance state, the caches and the chunk count carry on.
    append(*engine, tail);
    EXPECT_EQ(engine->finish(), "");
    EXPECT_TRUE(engine->eouDetected());
    // The confirmation happened while finish() ran, and its timestamp was cleared with the
    // transcript. Only the detected flag remains.
    EXPECT_EQ(engine->getEouTimestampsMs(), Ids{});
    append(*engine, std::vector<float>(2560, 0.0F));
    engine->processBufferedAudio();
    // This is chunk 2 because the count survived both finishes: (2 × 2 + 0) × 40 ms is 160 ms.
    EXPECT_EQ(engine->getTokenTimestampsMs(), Ids{160});
    EXPECT_EQ(receivedChannelLengths, (std::vector<float>{0, 1, 2}));
    // The script is used up, so the leftover audio decodes to blanks and adds nothing to "six".
    EXPECT_EQ(engine->finish(), "six");
}

TEST_F(StreamingEouAsrManagerTests, TheEndOfUtteranceIsConfirmedOnceAfterTheDebounce) {
    struct Case {
        const char* name;
        std::int64_t debounceMs;
        std::vector<Frames> chunks;
        std::vector<std::string> logged;
        Ids eouTimes;
    };
    const Frames speech{5, blank}, silentEou{eou, blank}, speechThenEou{6, eou}, none{blank};
    // Each chunk lasts 1280 ms and a confirmation is stamped with the end of its chunk: chunk 1
    // gives 2 × 1280 = 2560, chunk 3 gives 5120. In the second case chunk 1 holds a token as well
    // as the symbol, so the wait starts afresh at chunk 2 and ends at chunk 3. In the third, chunk
    // 2 only begins a new wait.
    const Case cases[] = {
        {"two token-free chunks",
         1280,
         {silentEou, silentEou, silentEou, silentEou},
         {"EOU confirmed at chunk 1 after 1280ms silence"},
         {2560}},
        {"tokens restart the wait",
         1280,
         {silentEou, speechThenEou, silentEou, silentEou},
         {"EOU confirmed at chunk 3 after 1280ms silence"},
         {5120}},
        {"a chunk without the symbol restarts the wait",
         1280,
         {silentEou, none, silentEou},
         {},
         {}},
        {"no debounce",
         0,
         {speech, silentEou, silentEou},
         {"EOU confirmed at chunk 1 after 0ms silence"},
         {2560}},
    };
    for (const Case& run : cases) {
        SCOPED_TRACE(run.name);
        const auto logs = test::RecordingLogSink::install();
        auto engine = makeEngine(StreamingChunkSize::ms1280, run.debounceMs);
        std::vector<std::string> reported;
        engine->setEouCallback([&](const std::string& text) { reported.push_back(text); });
        // Replaces the whole queue, so no frames left from the previous case can leak into this
        // one.
        chunks.assign(run.chunks.begin(), run.chunks.end());
        runChunks(*engine, run.chunks.size());

        std::vector<std::string> confirmations;
        for (const std::string& message : logs.sink().messages("StreamingEOU")) {
            // The engine logs its settings under the same category, so only the confirmations are
            // picked out.
            if (message.starts_with("EOU confirmed")) {
                confirmations.push_back(message);
            }
        }
        EXPECT_EQ(confirmations, run.logged);
        EXPECT_EQ(engine->getEouTimestampsMs(), run.eouTimes);
        EXPECT_EQ(engine->eouDetected(), !run.eouTimes.empty());
        // The callback fires once per recorded timestamp, even when further silent chunks follow
        // the confirmation.
        EXPECT_EQ(reported.size(), run.eouTimes.size());
    }
}

TEST_F(StreamingEouAsrManagerTests, ResetListensAgain) {
    auto engine = makeEngine(StreamingChunkSize::ms1280, 0);
    const Frames silentEou{eou, blank};
    chunks = {{5, blank}, silentEou, silentEou};
    runChunks(*engine, 3);
    // The second silent chunk adds no time, because an utterance that has been confirmed is not
    // confirmed again until reset().
    EXPECT_EQ(engine->getEouTimestampsMs(), Ids{2560});

    engine->reset();
    EXPECT_FALSE(engine->eouDetected());
    EXPECT_EQ(engine->getPartialTranscript(), "");
    EXPECT_EQ(engine->pendingSampleCount(), 0u);
    chunks = {silentEou};
    runChunks(*engine, 1);
    // The chunk count is back at 0, so the end of the first chunk is 1 × 1280 ms.
    EXPECT_EQ(engine->getEouTimestampsMs(), Ids{1280});
    EXPECT_EQ(receivedChannelLengths.back(), 0.0F);
}

TEST_F(StreamingEouAsrManagerTests, AFailedChunkStaysPendingAndChangesNoCounter) {
    auto engine = makeEngine();
    chunks = {{5, blank}};
    runChunks(*engine, 1);
    encoderFailures = {true};
    chunks = {};
    // Together with the 1280 samples kept from the first chunk, this makes exactly one full chunk.
    append(*engine, std::vector<float>(1280, 0.0F));
    // The script throws a plain runtime_error, which reaches the caller as a model error.
    EXPECT_THROW(engine->processBufferedAudio(), ml::MLModelError);
    // Samples are removed only after a chunk succeeds, so the full 2560 are there for the retry
    // and no new audio is needed.
    EXPECT_EQ(engine->pendingSampleCount(), 2560u);

    chunks = {{blank, 6}};
    engine->processBufferedAudio();
    // The retried chunk is still chunk 1: frame 1 at (1 × 2 + 1) × 40 ms.
    EXPECT_EQ(engine->getTokenTimestampsMs(), (Ids{0, 120}));
    EXPECT_EQ(engine->getPartialTranscript(), "five six");
}

TEST_F(StreamingEouAsrManagerTests, AMissingEncoderOutputFailsTheChunk) {
    // Has to be set before makeEngine(), which reads it while building the encoder's description.
    describeEncodedOutput = false;
    auto engine = makeEngine();
    append(*engine, std::vector<float>(2560, 0.0F));
    try {
        engine->processBufferedAudio();
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
        EXPECT_EQ(error.message(), "Missing encoder output");
    }
    EXPECT_EQ(engine->pendingSampleCount(), 2560u);
}

TEST_F(StreamingEouAsrManagerTests, OutputsOfTheWrongShapeAreErrors) {
    // Two dimensions instead of three, in both the description and the returned tensor, so the
    // engine has no frame axis to read.
    encodedShape = std::vector<std::int64_t>{1, width};
    auto flat = makeEngine();
    append(*flat, std::vector<float>(2560, 0.0F));
    try {
        flat->processBufferedAudio();
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
    }
    EXPECT_EQ(flat->pendingSampleCount(), 2560u);

    // Restores the normal encoder output, so the second engine can fail only because of its length
    // cache.
    encodedShape.reset();
    lengthCacheShape = {2};
    auto wideCache = makeEngine();
    append(*wideCache, std::vector<float>(2560, 0.0F));
    EXPECT_THROW(wideCache->processBufferedAudio(), ml::MLModelError);
    // The error leaves no token times behind.
    EXPECT_EQ(wideCache->getTokenTimestampsMs(), Ids{});
}

TEST_F(StreamingEouAsrManagerTests, LoadingAgainKeepsTheStreamButDropsPendingAudio) {
    auto engine = makeEngine(StreamingChunkSize::ms160, 0);
    chunks = {{5, blank}, {eou, blank}};
    runChunks(*engine, 2);
    append(*engine, std::vector<float>(500, 0.0F));

    // Each engineModels() call builds a complete set and one member is taken from it, so the three
    // networks come from separate sets.
    engine->useModels(engineModels().encoder, engineModels().decoder, engineModels().joint,
                      vocabulary());

    // Drops 1780 samples: the 1280 kept for overlap and the 500 just appended.
    EXPECT_EQ(engine->pendingSampleCount(), 0u);
    EXPECT_EQ(engine->getPartialTranscript(), "five");
    EXPECT_TRUE(engine->eouDetected());
    chunks = {{6, blank}};
    runChunks(*engine, 1);
    // Fresh caches, but the chunk count goes on: chunk 2 starts at 160 ms.
    EXPECT_EQ(receivedChannelLengths.back(), 0.0F);
    // The empty buffer makes runChunks() supply a full 2560 samples. The chunk is number 2, so its
    // first frame is at 2 × 2 × 40 ms.
    EXPECT_EQ(engine->getTokenTimestampsMs(), (Ids{0, 160}));
}

TEST_F(StreamingEouAsrManagerTests, WithoutModelsProcessingFailsAndFinishingNothingIsEmpty) {
    StreamingEouAsrManager fresh({}, StreamingChunkSize::ms160, 1280, false);
    // With nothing pending there is no chunk to run, so missing models are not an error here.
    EXPECT_EQ(fresh.finish(), "");
    fresh.reset();
    append(fresh, std::vector<float>(2560, 0.0F));
    try {
        fresh.processBufferedAudio();
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::notInitialized);
    }

    auto engine = makeEngine();
    chunks = {{5, blank}};
    runChunks(*engine, 1);
    engine->cleanup();
    EXPECT_EQ(engine->getPartialTranscript(), "");
    append(*engine, std::vector<float>(2560, 0.0F));
    try {
        engine->processBufferedAudio();
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::notInitialized);
    }
    // Exactly the new audio. The 1280 samples left over from the earlier chunk went with
    // cleanup(); otherwise 3840 would be pending.
    EXPECT_EQ(engine->pendingSampleCount(), 2560u);
}

TEST_F(StreamingEouAsrManagerTests, InjectedSilenceIsAppendedOnlyForASoundDuration) {
    StreamingEouAsrManager engine({}, StreamingChunkSize::ms160, 1280, false);
    // 0.5 s at 16 kHz is 8000 zero samples.
    engine.injectSilence(0.5);
    EXPECT_EQ(engine.pendingSampleCount(), 8000u);
    // 0.00009 × 16000 is 1.44, which comes out as one whole sample.
    engine.injectSilence(0.00009);
    EXPECT_EQ(engine.pendingSampleCount(), 8001u);
    // A negative value, a NaN, an infinity and a finite value far beyond any sample count. Each
    // must be refused before the buffer grows.
    for (const double bad : {-0.5, std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) {
        SCOPED_TRACE(bad);
        try {
            engine.injectSilence(bad);
            FAIL() << "no error";
        } catch (const ASRError& error) {
            EXPECT_EQ(error.errorCase(), ASRError::Case::invalidAudioData);
        }
        EXPECT_EQ(engine.pendingSampleCount(), 8001u);
    }
}

TEST_F(StreamingEouAsrManagerTests, DebugFeaturesAreDumpedAsJson) {
    auto engine = makeEngine(StreamingChunkSize::ms160, 1280, true);
    const std::vector<float> samples = signal(5120);
    append(*engine, samples);
    engine->processBufferedAudio();
    const std::filesystem::path file = test::temporaryTestFolder("dump") / "features.json";
    std::filesystem::create_directories(file.parent_path());
    engine->saveDebugFeatures(file);

    std::ifstream input(file);
    const nlohmann::json document = nlohmann::json::parse(input);
    // Three chunks of 17 frames with 128 mel bins each: 3 × 17 × 128 = 6528. Overlapping audio is
    // counted again in each chunk.
    EXPECT_EQ(document.at("count"), 6528);
    ASSERT_EQ(document.at("mel_features").size(), 6528u);
    const std::vector<float> first = melOf({samples.begin(), samples.begin() + 2560});
    // Compares every 97th of the first chunk's 2176 values, which is enough to show that the dump
    // starts with that chunk and keeps its order.
    for (std::size_t index = 0; index < first.size(); index += 97) {
        EXPECT_EQ(document.at("mel_features")[index].get<float>(), first[index]);
    }

    auto quiet = makeEngine();
    append(*quiet, samples);
    quiet->processBufferedAudio();
    // Writing to the same path must replace the earlier dump. Without the debug setting the file
    // is still valid JSON, with a count of 0.
    quiet->saveDebugFeatures(file);
    std::ifstream again(file);
    const nlohmann::json empty = nlohmann::json::parse(again);
    EXPECT_EQ(empty.at("count"), 0);
    EXPECT_TRUE(empty.at("mel_features").empty());
}

TEST_F(StreamingEouAsrManagerTests, ACallbackCannotProcessFromInsideTheEngine) {
    auto engine = makeEngine();
    bool refused = false;
    engine->setPartialCallback([&](const std::string&) {
        // The error is caught inside the callback so that it does not travel through the engine
        // and fail the outer call.
        try {
            engine->processBufferedAudio();
        } catch (const ReentrantCallError&) {
            refused = true;
        }
        // Reading is allowed from inside a callback, and the text already includes the token that
        // triggered it.
        EXPECT_EQ(engine->getPartialTranscript(), "five");
    });
    chunks = {{5, blank}};
    runChunks(*engine, 1);
    // Checked outside the callback, so the test also fails if the callback never runs.
    EXPECT_TRUE(refused);
}

TEST_F(StreamingEouAsrManagerTests, LoadingNeedsADataFolder) {
    // With neither variable set there is no base folder to derive, and loadModels() must report
    // that as a load failure.
    const test::EnvironmentOverride dataHome("XDG_DATA_HOME", std::nullopt);
    const test::EnvironmentOverride home("HOME", std::nullopt);
    EXPECT_EQ(StreamingEouAsrManager::defaultBaseFolder(), std::nullopt);
    StreamingEouAsrManager engine({}, StreamingChunkSize::ms160, 1280, false);
    try {
        engine.loadModels();
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::modelLoadFailed);
    }

    // A relative XDG_DATA_HOME is ignored and the folder falls back to .local/share under HOME.
    const test::EnvironmentOverride relative("XDG_DATA_HOME", "relative/data");
    const test::EnvironmentOverride someHome("HOME", "/home/someone");
    EXPECT_EQ(StreamingEouAsrManager::defaultBaseFolder(),
              std::filesystem::path("/home/someone/.local/share/Kestrune/Models/"
                                    "parakeet-eou-streaming"));
}

} // namespace streamingEouAsrManagerTests
} // namespace
} // namespace kestrune
