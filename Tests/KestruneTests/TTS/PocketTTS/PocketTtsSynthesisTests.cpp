/*
 * Runs the streaming synthesizer on scripted models and checks which frames come out, in what
 * order and when generation stops. The fixture builds a complete setup, makeStream starts a worker
 * that produces frames, and the test pulls them with next until the stream ends or throws. The
 * models record their calls in a shared Trace, and a function from step position to logit decides
 * where speech ends. The remaining tests cover joining the frames into audio and the model store
 * that the public entries need.
 */
#include "Kestrune/TTS/PocketTTS/PocketTTSError.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsDecoding.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsModelStoreContext.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsSynthesis.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsSynthesisInputs.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsTextNormalization.h"
#include "KestruneTests/Support/RecordingLogSink.h"
#include "PocketSynthesisTestInputs.h"
#include "PocketSynthesisTestModels.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>

namespace kestrune::PocketTtsSynthesizer {
namespace {

namespace models = test::PocketSynthesisTestModels;
using ml::MLMultiArrayDataType;

using test::PocketSynthesisTestInputs::characterTokenizer;
using test::PocketSynthesisTestInputs::constants;
using test::PocketSynthesisTestInputs::firstStepPosition;
using test::PocketSynthesisTestInputs::layers;
using test::PocketSynthesisTestInputs::snapshotVoice;

// Tests change these members to shape a run. They must do so before setup is called, because the
// models take their trace, layout and hook there. The trace goes on counting over several runs
// unless a test replaces it.
struct PocketTtsStreamingTests : ::testing::Test {
    std::shared_ptr<models::Trace> trace = std::make_shared<models::Trace>();
    bool split = false;
    std::function<void(int)> beforeStep;

    StreamingGenerator::Setup setup(std::vector<TextChunk> chunks,
                                    std::function<float(float)> eosLogit, std::uint64_t seed = 17) {
        // The models and the key lists below must be built from the same layer count and layout
        // flag, or the keys would not fit the models' tensors.
        const ml::MLModel cond = models::conditioningModel(trace, layers, split, false);
        GenerationModels generation{
            cond,
            cond,
            false,
            models::flowLMModel(trace, layers, split, std::move(eosLogit), beforeStep),
            models::flowDecoderModel(trace),
            models::mimiModel(trace),
            models::layerKeys(layers, split, false),
            std::nullopt,
            models::layerKeys(layers, split, true),
            models::mimiKeys()};
        MimiState mimiState;
        // The one tensor of the decoder state. The test decoder counts its calls in it and returns
        // the count as the first sample, which shows whether the state is carried along.
        mimiState.tensors.emplace("count", ml::MLMultiArray({1}, MLMultiArrayDataType::float32));
        const PocketTtsConstantsBundle bundle = constants();
        // The bundle is copied, not moved: the members are initialized from left to right, and its
        // embedding is read again further down. The factor 0.7 is the one the noise check passes
        // to frameNoise.
        return {bundle,
                snapshotVoice(),
                std::move(chunks),
                std::move(generation),
                std::move(mimiState),
                createBosEmbedding(bundle.bosEmbedding),
                SeededRNG(seed),
                0.7f,
                PocketTtsLanguage::english};
    }

    // Takes frames until next returns nothing. An error from next passes through and the frames
    // read so far are lost, so the failure test has a loop of its own.
    static std::vector<AudioFrame> drain(AudioFrameStream& stream) {
        std::vector<AudioFrame> frames;
        while (std::optional<AudioFrame> frame = stream.next()) {
            frames.push_back(std::move(*frame));
        }
        return frames;
    }

    // The stream is destroyed before this returns, and that waits for the worker, so the trace no
    // longer changes when a test reads it.
    std::vector<AudioFrame> run(std::vector<TextChunk> chunks, std::function<float(float)> eos,
                                std::uint64_t seed = 17) {
        AudioFrameStream stream = makeStream(setup(std::move(chunks), std::move(eos), seed));
        return drain(stream);
    }
};

// End of speech once the step reaches `eosStep` in the chunk.
std::function<float(float)> eosAtStep(const TextChunk& chunk, int eosStep, float logit = 0.0f) {
    // The models see a position and not a step number, so the step is counted from the position of
    // the chunk's first step. With eosStep 10 the logit is -10 up to step 9, well below the
    // threshold, and the given value from step 10 on.
    const float start = firstStepPosition(chunk);
    return [start, eosStep, logit](float position) {
        return position >= start + static_cast<float>(eosStep) ? logit : -10.0f;
    };
}

std::vector<std::int64_t> frameIndices(const std::vector<AudioFrame>& frames) {
    std::vector<std::int64_t> indices;
    for (const AudioFrame& frame : frames) {
        indices.push_back(frame.frameIndex);
    }
    return indices;
}

std::vector<std::int64_t> range(std::int64_t count) {
    std::vector<std::int64_t> values;
    for (std::int64_t index = 0; index < count; ++index) {
        values.push_back(index);
    }
    return values;
}

TEST_F(PocketTtsStreamingTests, EndOfSpeechKeepsTheChunksExtraFrames) {
    struct Case {
        TextChunk chunk;
        std::int64_t frames;
    };
    // Speech ends at step 10 in all cases. The short sentence then gets 10 + 3 + 2 = 15 frames,
    // the others 10 + 1 + 2 = 13.
    const std::vector<Case> cases{
        // At most four words: three frames after end of speech, plus two.
        {{"Hello there.", false}, 15},
        // Longer, or mid-sentence: one frame, plus two.
        {{"One two three four five six.", false}, 13},
        {{"Hello there.", true}, 13},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.chunk.text);
        // A fresh trace makes the counts below those of this case alone.
        trace = std::make_shared<models::Trace>();
        const std::vector<AudioFrame> frames = run({testCase.chunk}, eosAtStep(testCase.chunk, 10));
        EXPECT_EQ(frameIndices(frames), range(testCase.frames));
        // The step after the last frame ran but was not decoded.
        EXPECT_EQ(trace->stepCalls().size(), static_cast<std::size_t>(testCase.frames + 1));
        EXPECT_EQ(trace->mimiCallCount(), testCase.frames);
    }
}

TEST_F(PocketTtsStreamingTests, TheThresholdIsStrictAndNaNNeverEndsSpeech) {
    const TextChunk chunk{"One two three.", false};
    const std::int64_t budget = estimateMaxFrames(chunk.text);
    ASSERT_EQ(budget, 62);
    // A logit of exactly -4 does not end speech, so the run goes on until the budget of 62 frames
    // for three words is used up. NaN behaves the same, as it compares false with any threshold.
    EXPECT_EQ(run({chunk}, eosAtStep(chunk, 4, -4.0f)).size(), static_cast<std::size_t>(budget));
    EXPECT_EQ(run({chunk}, eosAtStep(chunk, 4, std::numeric_limits<float>::quiet_NaN())).size(),
              static_cast<std::size_t>(budget));
    // Just above the threshold the end is seen at step 4, which gives 4 + 3 + 2 = 9 frames.
    EXPECT_EQ(run({chunk}, eosAtStep(chunk, 4, -3.99f)).size(), 9u);
    // A logit that falls again later does not move the recorded step.
    const float start = firstStepPosition(chunk);
    const auto flicker = [start](float position) {
        return position == start + 4 ? 0.0f : -10.0f;
    };
    EXPECT_EQ(run({chunk}, flicker).size(), 9u);
}

TEST_F(PocketTtsStreamingTests, ChunksRestartFramesButCarryMimiStateAndNoise) {
    const std::vector<TextChunk> chunks{{"Hello there.", false},
                                        {"One two three four five six.", false}};
    const float startOfFirst = firstStepPosition(chunks[0]);
    const float startOfSecond = firstStepPosition(chunks[1]);
    // Each chunk's end of speech at its step 2.
    const auto eos = [=](float position) {
        return position == startOfFirst + 2 || position == startOfSecond + 2 ? 0.0f : -10.0f;
    };
    const std::vector<AudioFrame> frames = run(chunks, eos);
    // The first chunk is short and yields 2 + 3 + 2 = 7 frames, the second has six words and
    // yields 2 + 1 + 2 = 5.
    ASSERT_EQ(frames.size(), 7u + 5u);
    // Uses the default seed of run and is drawn from once per frame, in frame order. That frame 7
    // gets the eighth draw also shows that the undecoded step at the end of the first chunk takes
    // no noise.
    SeededRNG reference(17);
    for (std::size_t index = 0; index < frames.size(); ++index) {
        const AudioFrame& frame = frames[index];
        const bool first = index < 7;
        EXPECT_EQ(frame.chunkIndex, first ? 0 : 1);
        EXPECT_EQ(frame.frameIndex,
                  first ? static_cast<std::int64_t>(index) : static_cast<std::int64_t>(index - 7));
        EXPECT_EQ(frame.chunkCount, 2);
        EXPECT_FALSE(frame.utteranceIndex.has_value());
        ASSERT_EQ(frame.samples.size(), 1920u);
        // The Mimi decoder counted every call across both chunks.
        EXPECT_EQ(frame.samples[0], static_cast<float>(index));
        // The echoed latent is the next noise of one generator.
        EXPECT_EQ(frame.samples[1], frameNoise(0.7f, reference)[0]);
    }
    // Every chunk starts from a fresh prefill and a NaN sequence; later
    // steps see the previous latent.
    const std::vector<models::StepCall> steps = trace->stepCalls();
    // Each chunk runs one step more than it has frames, 7 + 1 and 5 + 1, so the second chunk
    // starts at index 8.
    ASSERT_EQ(steps.size(), 8u + 6u);
    EXPECT_TRUE(std::isnan(steps[0].sequenceValue));
    // The second sample of a frame echoes its latent, and that latent is the input of the
    // following step.
    EXPECT_EQ(steps[1].sequenceValue, frames[0].samples[1]);
    EXPECT_EQ(steps[0].position, startOfFirst);
    EXPECT_TRUE(std::isnan(steps[8].sequenceValue));
    EXPECT_EQ(steps[8].position, startOfSecond);
    EXPECT_TRUE(steps[0].hadBosEmb);
}

TEST_F(PocketTtsStreamingTests, SplitLayoutModelsStartFromTheBosEmbedding) {
    split = true;
    const TextChunk chunk{"Hello there.", false};
    const std::vector<AudioFrame> frames = run({chunk}, eosAtStep(chunk, 0));
    // Speech ends at step 0, but the extra frames are still made: 0 + 3 + 2.
    EXPECT_EQ(frames.size(), 5u);
    const std::vector<models::StepCall> steps = trace->stepCalls();
    // In this layout the embedding takes the place of the NaN sequence in the first step and is
    // not passed as an input of its own.
    EXPECT_EQ(steps.at(0).sequenceValue, 0.125f);
    EXPECT_FALSE(steps.at(0).hadBosEmb);
}

TEST_F(PocketTtsStreamingTests, EqualSeedsGiveEqualFramesAndOthersDiffer) {
    const TextChunk chunk{"Hello there.", false};
    const std::vector<AudioFrame> first = run({chunk}, eosAtStep(chunk, 3), 5);
    const std::vector<AudioFrame> again = run({chunk}, eosAtStep(chunk, 3), 5);
    const std::vector<AudioFrame> other = run({chunk}, eosAtStep(chunk, 3), 6);
    EXPECT_EQ(first, again);
    // Compares the echoed latent, which depends on the noise. The first sample is the decoder's
    // call count and would be equal for both seeds.
    EXPECT_NE(first.at(0).samples[1], other.at(0).samples[1]);
}

TEST_F(PocketTtsStreamingTests, NoChunksFinishAtOnce) {
    // The logit would end speech at once, but without chunks no step runs to ask for it.
    EXPECT_TRUE(run({}, [](float) { return 0.0f; }).empty());
    EXPECT_TRUE(trace->stepCalls().empty());
}

TEST_F(PocketTtsStreamingTests, AFailureEndsTheStreamAfterTheFramesDelivered) {
    // Calls are counted from 0, so the fourth step fails. The hook runs before the step is
    // recorded, which is why the trace ends at three.
    beforeStep = [](int call) {
        if (call == 3) {
            throw std::runtime_error("step failed");
        }
    };
    const std::vector<TextChunk> chunks{{"Hello there.", false}, {"Again.", false}};
    // The logit stays below the threshold, so the failure is what ends this run.
    AudioFrameStream stream = makeStream(setup(chunks, [](float) { return -10.0f; }));
    // Declared outside the macro, so the frames delivered before the error can still be counted
    // after it.
    std::vector<AudioFrame> frames;
    EXPECT_THROW(
        {
            while (std::optional<AudioFrame> frame = stream.next()) {
                frames.push_back(std::move(*frame));
            }
        },
        std::exception);
    EXPECT_EQ(frames.size(), 3u);
    // No further chunk was prefilled after the failure.
    EXPECT_EQ(trace->stepCalls().size(), 3u);
}

TEST_F(PocketTtsStreamingTests, AConsumerThatClosesStopsGenerationWithoutError) {
    // These live longer than the stream, which is declared in the inner block. The worker uses
    // them by reference through the hook until the stream is gone.
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    // Holds the worker inside its third step until the test releases it, so that close arrives
    // while a step is in progress and not between two steps.
    beforeStep = [&](int call) {
        if (call != 2) {
            return;
        }
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    };
    const std::vector<TextChunk> chunks{{"Hello there.", false}, {"Again.", false}};
    {
        AudioFrameStream stream = makeStream(setup(chunks, [](float) { return -10.0f; }));
        ASSERT_TRUE(stream.next().has_value());
        {
            std::unique_lock lock(mutex);
            // The flag is set under the mutex and tested by the predicate, so a notification sent
            // before this wait begins is not lost.
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return entered; }));
        }
        // Closing comes before the release; the other way round the worker could run further steps
        // first.
        stream.close();
        {
            // The worker has to be released before the block ends, because destroying the stream
            // waits for it.
            const std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
        // Steps 0 and 1 had both run and one frame was taken, yet a closed stream hands out
        // nothing more and reports no error.
        EXPECT_FALSE(stream.next().has_value());
        // Leaving the scope waits for the worker.
    }
    // The step in progress finished its frame at most; nothing more ran.
    EXPECT_EQ(trace->stepCalls().size(), 3u);
    EXPECT_LE(trace->mimiCallCount(), 3);
    // One conditioning call per token of the first text, after the same normalization the
    // synthesizer applies. A prefill for "Again." would raise the count.
    EXPECT_EQ(trace->conditioningCalls().size(),
              static_cast<std::size_t>(
                  characterTokenizer()
                      .encode(normalizeText("Hello there.", false, PocketTtsLanguage::english).text)
                      .size()));
}

TEST_F(PocketTtsStreamingTests, WholeTextSynthesisJoinsFramesAndDeEssesOnRequest) {
    const TextChunk chunk{"Hello there.", false};
    const auto installation = test::RecordingLogSink::install();
    // Speech ends at step 10 of a short sentence, which gives 15 frames as in the streaming test
    // above.
    const SynthesisResult plain = collectSynthesis(makeStream(setup({chunk}, eosAtStep(chunk, 10))),
                                                   false, std::chrono::steady_clock::now());
    const SynthesisResult filtered = collectSynthesis(
        makeStream(setup({chunk}, eosAtStep(chunk, 10))), true, std::chrono::steady_clock::now());
    EXPECT_EQ(plain.frameCount, 15);
    EXPECT_EQ(plain.samples.size(), 15u * 1920u);
    // The result leaves this field empty even though the step was found; it appears in the log, as
    // checked below.
    EXPECT_FALSE(plain.eosStep.has_value());
    // The filter changes sample values but not their number.
    EXPECT_EQ(filtered.samples.size(), plain.samples.size());
    EXPECT_NE(filtered.samples, plain.samples);
    // 16-bit mono: a 44-byte header and two bytes per sample.
    EXPECT_EQ(plain.audio.size(), 44u + 2u * plain.samples.size());
    const std::vector<std::string> messages = installation.sink().messages("PocketTtsSynthesizer");
    // 15 frames of 1920 samples are 28800 samples, and 1.20 s of them means 24000 per second, or
    // 0.08 s per frame.
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Audio duration: 1.20s"), messages.end());
    // The log counts chunks from 1, while the chunkIndex of a frame starts at 0.
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Stream chunk 1 EOS at step 10"),
              messages.end());
}

TEST(PocketTtsSynthesisTests, EntriesNeedABoundModelStore) {
    const PocketTtsVoiceData voice;
    // Takes each entry as a function, so the overloads for voice data and voice names, whole and
    // streaming, must all give the same message.
    const auto expectUnbound = [](const std::function<void()>& entry) {
        try {
            entry();
            ADD_FAILURE() << "no error";
        } catch (const PocketTTSError& error) {
            EXPECT_STREQ(error.what(),
                         "Processing failed: PocketTtsSynthesizer requires a model store context.");
        }
    };
    // An empty voice is enough here, because the error about the store comes whatever the voice
    // holds.
    expectUnbound([&] { synthesize("Hi.", voice, {}, false); });
    expectUnbound([&] { synthesize("Hi.", std::string("alba"), {}, true); });
    expectUnbound([&] { synthesizeStreaming("Hi.", voice, {}); });
    expectUnbound([&] { synthesizeStreaming("Hi.", std::string("alba"), {}); });

    // Bound, an unloaded store answers with its own error; the binding ends
    // with the operation.
    PocketTtsModelStore store(PocketTtsLanguage::english, std::nullopt, PocketTtsPrecision::int8,
                              PocketTtsModelPlacement::gpu);
    try {
        // The binding covers the call made inside the operation. The unloaded store fails there,
        // and the error leaves withModelStore unchanged.
        withModelStore(store, [&] { return synthesizeStreaming("Hi.", voice, {}); });
        ADD_FAILURE() << "no error";
    } catch (const PocketTTSError& error) {
        EXPECT_EQ(error.errorCase(), PocketTTSError::Case::modelNotFound);
        EXPECT_EQ(error.text(), "PocketTTS constants not loaded");
    }
    // The operation ended with an exception, so this shows that the binding is undone on that way
    // out too.
    EXPECT_EQ(boundModelStore(), nullptr);
    // Inside the operation the bound store is the very object passed in, not a copy, and the
    // operation's result is handed back.
    EXPECT_EQ(withModelStore(store, [&] { return boundModelStore(); }), &store);
}

} // namespace
} // namespace kestrune::PocketTtsSynthesizer
