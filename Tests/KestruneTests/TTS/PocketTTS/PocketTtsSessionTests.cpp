#include "Kestrune/TTS/PocketTTS/PocketTtsDecoding.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsKVCache.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsSession.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsSynthesisInputs.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsTextChunking.h"
#include "KestruneTests/Support/RecordingLogSink.h"
#include "KestruneTests/Support/TemporaryTestFolder.h"
#include "PocketStateTestModels.h"
#include "PocketSynthesisTestInputs.h"
#include "PocketSynthesisTestModels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kestrune {
namespace {

namespace models = test::PocketSynthesisTestModels;
namespace inputs = test::PocketSynthesisTestInputs;
using PocketTtsSynthesizer::AudioFrame;
using PocketTtsSynthesizer::TextChunk;
using testing::Contains;
using testing::ElementsAre;

constexpr std::string_view sessionCategory = "PocketTtsSession";

std::vector<AudioFrame> drain(const Channel<AudioFrame>& frames) {
    std::vector<AudioFrame> read;
    while (std::optional<AudioFrame> frame = frames.next()) {
        read.push_back(std::move(*frame));
    }
    return read;
}

std::vector<std::int64_t> utterances(const std::vector<AudioFrame>& frames) {
    std::vector<std::int64_t> indices;
    for (const AudioFrame& frame : frames) {
        // A missing index becomes -1, which no expected list contains, so it fails the comparison
        // instead of passing for utterance 0.
        indices.push_back(frame.utteranceIndex.value_or(-1));
    }
    return indices;
}

// Frames decoded from the end-of-speech step on.
std::int64_t framesKept(const TextChunk& chunk) {
    // The count includes the end-of-speech step itself, so a chunk ending at step s yields s +
    // framesKept frames. "Hello there." has 3 + 2 = 5, which makes 7 frames when speech ends at
    // step 2.
    return PocketTtsSynthesizer::normalizeText(chunk.text, chunk.isMidSentence,
                                               PocketTtsLanguage::english)
               .framesAfterEos +
           2;
}

// Holds a model call until the test lets it go.
struct Gate {
    // Guards both flags below, which the test thread and the generation thread share.
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;

    // Runs on the generation thread: it reports the arrival, then blocks. Since released is never
    // reset, a gate opens once, and a release() that comes first lets the caller straight through.
    void enterAndWait() {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
    }
    bool waitUntilEntered() {
        std::unique_lock lock(mutex);
        // The time limit turns a session that never reaches the gate into a failed assertion
        // instead of a test that hangs.
        return changed.wait_for(lock, std::chrono::seconds(60), [this] { return entered; });
    }
    void release() {
        {
            // The lock ends with this block, so a woken waiter does not find the mutex still held
            // by the notifying thread.
            const std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
};

PocketTtsSynthesizer::MimiState countingMimiState() {
    PocketTtsSynthesizer::MimiState state;
    state.tensors.emplace("count", ml::MLMultiArray({1}, ml::MLMultiArrayDataType::float32));
    return state;
}

// Sessions on the separate-model stand-ins, with the two-position voice.
class PocketTtsSessionTests : public testing::Test {
protected:
    // Makes a session that is already started. The seed and the chunk limit are the only parts
    // that vary by argument; the hooks eos and beforeStep come from the fixture.
    std::shared_ptr<PocketTtsSession> session(std::uint64_t seed = 17,
                                              std::int64_t maxTokensPerChunk = 50) {
        const ml::MLModel cond = models::conditioningModel(trace_, inputs::layers, false, false);
        const PocketTtsSynthesizer::GenerationModels generation{
            cond,
            cond,
            false,
            models::flowLMModel(
                trace_, inputs::layers, false, [this](float position) { return eos(position); },
                [this](int call) {
                    // An empty std::function throws when called, and most tests leave this hook
                    // unset.
                    if (beforeStep) {
                        beforeStep(call);
                    }
                }),
            models::flowDecoderModel(trace_),
            models::mimiModel(trace_),
            models::layerKeys(inputs::layers, false, false),
            std::nullopt,
            models::layerKeys(inputs::layers, false, true),
            models::mimiKeys()};
        PocketTtsConstantsBundle bundle = inputs::constants();
        PocketTtsSynthesizer::KVCacheState voice =
            PocketTtsSynthesizer::voiceKVCache(inputs::snapshotVoice(), bundle.bosBeforeVoice, cond,
                                               generation.condLayerKeys, cond, std::nullopt, false);
        // This embedding and the voice cache above are both made from the bundle, so they have to
        // come before the bundle is moved into the setup.
        ml::MLMultiArray bosEmb = PocketTtsSynthesizer::createBosEmbedding(bundle.bosEmbedding);
        // Here models and voiceKVSnapshot are filled and the two state members are empty.
        // PocketTtsStateSessionTests does the reverse, and that is what sets the two kinds of
        // session apart.
        PocketTtsSession::Setup setup{.constants = std::move(bundle),
                                      .models = generation,
                                      .voiceKVSnapshot = std::move(voice),
                                      .stateModels = std::nullopt,
                                      .stateVoiceData = std::nullopt,
                                      .mimiModel = generation.mimiModel,
                                      .mimiKeys = generation.mimiKeys,
                                      .mimiState = countingMimiState(),
                                      .bosEmb = std::move(bosEmb),
                                      .rng = SeededRNG(seed),
                                      .temperature = 0.7f,
                                      .language = PocketTtsLanguage::english,
                                      .maxTokensPerChunk = maxTokensPerChunk};
        auto made = std::make_shared<PocketTtsSession>(std::move(setup));
        EXPECT_TRUE(made->start());
        return made;
    }

    // End of speech at step `step` of each of the chunks.
    void endOfSpeechAt(const std::vector<TextChunk>& chunks, int step) {
        std::vector<float> positions;
        for (const TextChunk& chunk : chunks) {
            positions.push_back(inputs::firstStepPosition(chunk) + static_cast<float>(step));
        }
        // The positions are captured by value because the local vector is gone by the time the
        // model calls the hook.
        eos = [positions](float position) {
            return std::find(positions.begin(), positions.end(), position) != positions.end()
                       ? 0.0f
                       : -10.0f;
        };
    }

    std::shared_ptr<models::Trace> trace_ = std::make_shared<models::Trace>();
    // By default no step ends the speech, so the cancel tests stop a text that is still being
    // generated. Generation reads both hooks from its own thread without a lock, so they have to
    // be set before a text is enqueued.
    std::function<float(float)> eos = [](float) {
        return -10.0f;
    };
    std::function<void(int)> beforeStep;
};

TEST_F(PocketTtsSessionTests, UtterancesStreamInOrderWithTheirOwnChunksAndOneDecoderState) {
    const TextChunk first{"Hello there.", false};
    const TextChunk second{"One two three four five six.", false};
    endOfSpeechAt({first, second}, 2);
    const auto logs = test::RecordingLogSink::install();
    const std::shared_ptr<PocketTtsSession> speaking = session();
    const Channel<AudioFrame> frames = speaking->frames();

    // Each utterance's frames are read as they come, before the next text.
    std::vector<AudioFrame> read;
    // The surrounding blanks are trimmed: the log message checked below quotes the bare text.
    speaking->enqueue("  Hello there.\n");
    // Two frames before the end-of-speech step plus five from it on make 7. The session is not
    // finished yet, so reading an eighth would wait for a text that has not been enqueued.
    for (std::int64_t index = 0; index < 2 + framesKept(first); ++index) {
        read.push_back(frames.next().value());
    }
    speaking->enqueue(" \t\n ");
    speaking->enqueue(second.text);
    for (std::int64_t index = 0; index < 2 + framesKept(second); ++index) {
        read.push_back(frames.next().value());
    }
    speaking->finish();
    EXPECT_FALSE(frames.next().has_value());

    // End of speech at step 2, then three or one frames more, plus two.
    ASSERT_EQ(framesKept(first), 3 + 2);
    ASSERT_EQ(framesKept(second), 1 + 2);
    // The blank text is no utterance.
    EXPECT_THAT(utterances(read), ElementsAre(0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1));
    // Seeded like the session, whose default is 17, and advanced by one noise frame for each audio
    // frame. It is not restarted at index 7, which is how the loop shows that the noise continues
    // into the second utterance.
    SeededRNG reference(17);
    for (std::size_t index = 0; index < read.size(); ++index) {
        const AudioFrame& frame = read[index];
        // The first utterance has 7 frames, so index 7 is frame 0 of the second and index 11 its
        // frame 4.
        EXPECT_EQ(frame.frameIndex, static_cast<std::int64_t>(index < 7 ? index : index - 7));
        EXPECT_EQ(frame.chunkIndex, 0);
        EXPECT_EQ(frame.chunkCount, 1);
        // The Mimi decoder and the noise run on across utterances.
        EXPECT_EQ(frame.samples.at(0), static_cast<float>(index));
        EXPECT_EQ(frame.samples.at(1), PocketTtsSynthesizer::frameNoise(0.7f, reference)[0]);
    }
    // Both utterances start from the untouched voice.
    const std::vector<models::StepCall> steps = trace_->stepCalls();
    // Each utterance makes one step call more than it yields frames: 8 calls for 7 frames, then 6
    // for 5. The second utterance therefore begins at steps[8].
    ASSERT_EQ(steps.size(), 8u + 6u);
    EXPECT_EQ(steps[0].position, inputs::firstStepPosition(first));
    EXPECT_EQ(steps[8].position, inputs::firstStepPosition(second));
    // NaN as the sequence input shows that the last output of the first utterance was not fed into
    // the second.
    EXPECT_TRUE(std::isnan(steps[8].sequenceValue));

    const std::vector<std::string> messages = logs.sink().messages(sessionCategory);
    EXPECT_THAT(messages, Contains("Session enqueued 'Hello there.', 1 chunk(s)"));
    EXPECT_THAT(messages, Contains("Session chunk 0 EOS at step 2"));
    // Three texts were enqueued, but the blank one leaves no such message.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& message) {
                                return message.starts_with("Session enqueued");
                            }),
              2);
}

TEST_F(PocketTtsSessionTests, FinishPlaysOutTheQueuedTextsAndLaterTextsAreIgnored) {
    endOfSpeechAt({{"One.", false}, {"Two.", false}, {"Three.", false}}, 0);
    const std::shared_ptr<PocketTtsSession> speaking = session();
    // session() has started it already, and a second start() reports false.
    EXPECT_FALSE(speaking->start());
    speaking->enqueue("One.");
    speaking->enqueue("Two.");
    speaking->enqueue("Three.");
    speaking->finish();
    speaking->enqueue("Four.");

    const std::vector<AudioFrame> frames = drain(speaking->frames());
    EXPECT_THAT(utterances(frames), ElementsAre(0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2));
    // Enqueueing and cancelling after the stream has ended must change nothing: the trace still
    // holds three utterances of 6 calls, 5 frames and one call more.
    speaking->enqueue("Five.");
    speaking->cancel();
    EXPECT_EQ(trace_->stepCalls().size(), 3u * 6u);
}

TEST_F(PocketTtsSessionTests, CancelWhileIdleEndsTheFramesWithoutError) {
    const std::shared_ptr<PocketTtsSession> idle = session();
    idle->cancel();
    // Checked right after cancel(), so the channel has to be ended by the time that call returns.
    EXPECT_TRUE(idle->frames().hasEnded());
    EXPECT_TRUE(drain(idle->frames()).empty());
    idle->enqueue("Too late.");
    // A repeated cancel() is allowed.
    idle->cancel();
    EXPECT_TRUE(trace_->stepCalls().empty());
}

TEST_F(PocketTtsSessionTests, CancelInsideAModelCallLetsThatFrameFinishAndDropsQueuedTexts) {
    // Declared ahead of the hook, which captures it by reference and first runs once a text is
    // enqueued, after the session has been assigned.
    std::shared_ptr<PocketTtsSession> speaking;
    beforeStep = [&](int call) {
        if (call == 2) {
            // This cancel() comes from inside the session's own model call. Were it to wait for
            // generation to end, it would be waiting for itself.
            speaking->cancel();
        }
    };
    speaking = session();
    speaking->enqueue("Hello there.");
    speaking->enqueue("Never spoken.");

    const std::vector<AudioFrame> frames = drain(speaking->frames());
    // Calls count from 0, so cancelling in call 2 still delivers the frames of calls 0, 1 and 2.
    EXPECT_THAT(utterances(frames), ElementsAre(0, 0, 0));
    EXPECT_EQ(trace_->stepCalls().size(), 3u);
}

TEST_F(PocketTtsSessionTests, CancelWaitsForTheModelCallInProgress) {
    Gate gate;
    beforeStep = [&](int call) {
        if (call == 2) {
            gate.enterAndWait();
        }
    };
    const std::shared_ptr<PocketTtsSession> speaking = session();
    speaking->enqueue("Hello there.");
    ASSERT_TRUE(gate.waitUntilEntered());

    // cancel() needs a thread of its own, because it waits for the held model call and that call
    // goes on only after the release() below.
    std::thread canceller([&] { speaking->cancel(); });
    gate.release();
    canceller.join();
    // Generation ended, and ended the frames, before cancel() returned.
    EXPECT_TRUE(speaking->frames().hasEnded());
    const std::vector<AudioFrame> frames = drain(speaking->frames());
    // Calls 0 and 1 were complete before the gate. Whether cancel() or release() takes effect
    // first is left open, so only a lower bound holds.
    EXPECT_GE(frames.size(), 2u);
    // Each decoder call has to match a delivered frame, so cancelling loses no decoded audio.
    EXPECT_EQ(static_cast<std::size_t>(trace_->mimiCallCount()), frames.size());
}

TEST_F(PocketTtsSessionTests, AReaderThatClosesTheFramesStopsGeneration) {
    Gate gate;
    beforeStep = [&](int call) {
        if (call == 2) {
            gate.enterAndWait();
        }
    };
    const std::shared_ptr<PocketTtsSession> speaking = session();
    speaking->enqueue("Hello there.");
    speaking->enqueue("Never spoken.");
    ASSERT_TRUE(gate.waitUntilEntered());
    // Closed while call 2 is still held, so the order is fixed here and the number of step calls
    // can be checked exactly.
    speaking->frames().close();
    gate.release();
    // Waits for generation to end, so that the trace is complete when it is read.
    speaking->cancel();
    // The step in progress completed; nothing after it ran.
    EXPECT_EQ(trace_->stepCalls().size(), 3u);
    EXPECT_FALSE(speaking->frames().next().has_value());
}

TEST_F(PocketTtsSessionTests, AnErrorInTheSecondChunkEndsTheStreamAfterTheFirstChunk) {
    const std::string text = "Hello there. One two three four five six.";
    // The limit of 35 is also passed to session() below, so the chunks computed here are the ones
    // the session speaks.
    const std::vector<TextChunk> chunks = PocketTtsSynthesizer::chunkTextWithMetadata(
        text, inputs::characterTokenizer(), 35, PocketTtsLanguage::english);
    ASSERT_EQ(chunks.size(), 2u);
    const float firstStart = inputs::firstStepPosition(chunks[0]);
    const float secondStart = inputs::firstStepPosition(chunks[1]);
    // The hook tells the two chunks apart by position only, so equal starts would make it throw in
    // the first chunk.
    ASSERT_NE(firstStart, secondStart);
    // The first chunk ends its speech at step 0, and the second fails at its first step.
    eos = [=](float position) -> float {
        if (position == secondStart) {
            throw std::runtime_error("step failed");
        }
        return position == firstStart ? 0.0f : -10.0f;
    };
    const std::shared_ptr<PocketTtsSession> speaking = session(17, 35);
    speaking->enqueue(text);
    speaking->enqueue("Never spoken.");

    std::vector<AudioFrame> frames;
    // Frames made before the failure come out first; only then does next() throw the error.
    try {
        while (std::optional<AudioFrame> frame = speaking->frames().next()) {
            frames.push_back(std::move(*frame));
        }
        ADD_FAILURE() << "the stream ended without the error";
    } catch (const std::exception& error) {
        EXPECT_THAT(error.what(), testing::HasSubstr("step failed"));
    }
    ASSERT_EQ(static_cast<std::int64_t>(frames.size()), framesKept(chunks[0]));
    for (const AudioFrame& frame : frames) {
        EXPECT_EQ(frame.chunkIndex, 0);
        // The chunk count covers the whole text, including the chunk that is never heard.
        EXPECT_EQ(frame.chunkCount, 2);
    }
    // After an error, both a new text and cancel() have to return without throwing.
    speaking->enqueue("Ignored.");
    speaking->cancel();
    // The second chunk's first step failed; nothing ran after it.
    EXPECT_EQ(trace_->stepCalls().size(), static_cast<std::size_t>(framesKept(chunks[0]) + 1));
}

TEST_F(PocketTtsSessionTests, OneSeedGivesTheSameSamples) {
    // Each call builds a new session, so nothing but the seed can carry over from one run to the
    // next.
    const auto speak = [this](std::uint64_t seed) {
        const std::shared_ptr<PocketTtsSession> speaking = session(seed);
        speaking->enqueue("Hello there.");
        speaking->enqueue("Again.");
        speaking->finish();
        return drain(speaking->frames());
    };
    endOfSpeechAt({{"Hello there.", false}, {"Again.", false}}, 1);
    const std::vector<AudioFrame> first = speak(5);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(speak(5), first);
    // The noise enters the samples, so another seed already shows in the first frame.
    EXPECT_NE(speak(6).at(0).samples, first.at(0).samples);
}

// Sessions on the stateful test model (six layers, as English has).
class PocketTtsStateSessionTests : public testing::Test {
protected:
    static const std::filesystem::path& modelFolder() {
        // A function-local static is initialised once, so the model is written a single time and
        // shared by the tests of this class in one run.
        static const std::filesystem::path folder = [] {
            const std::filesystem::path written =
                test::temporaryTestFolder("state-session") / "pocket_state.mlmodelc";
            // Clears what an earlier run may have left in the same folder.
            std::filesystem::remove_all(written);
            test::writeTorchTestModel(written, test::PocketStateTestModels::model({.layers = 6}));
            return written;
        }();
        return folder;
    }

    // Selects one named function of the shared model. The session below gets two of them,
    // "prefill" and "generate", loaded from the same folder.
    static ml::MLModel function(const std::string& name) {
        ml::MLModelConfiguration configuration;
        configuration.functionName = name;
        return ml::MLModel::load(modelFolder(), configuration);
    }

    std::shared_ptr<PocketTtsSession>
    session(const PocketTtsVoiceData& voice, std::uint64_t seed = 17,
            std::optional<std::vector<float>> bosBeforeVoice = std::vector<float>(1024, 0.5f)) {
        // Passing nullopt leaves the bos_before_voice row out of the constants, which the last
        // test uses. The default is a full row of 1024 values.
        PocketTtsConstantsBundle bundle = inputs::constants(std::move(bosBeforeVoice));
        ml::MLMultiArray bosEmb = PocketTtsSynthesizer::createBosEmbedding(bundle.bosEmbedding);
        const ml::MLModel mimi = models::mimiModel(trace_);
        PocketTtsSession::Setup setup{
            .constants = std::move(bundle),
            .models = std::nullopt,
            .voiceKVSnapshot = std::nullopt,
            .stateModels = PocketTtsStateModels{function("prefill"), function("generate")},
            .stateVoiceData = voice,
            .mimiModel = mimi,
            .mimiKeys = models::mimiKeys(),
            .mimiState = countingMimiState(),
            .bosEmb = std::move(bosEmb),
            .rng = SeededRNG(seed),
            .temperature = 0.7f,
            .language = PocketTtsLanguage::english,
            .maxTokensPerChunk = 50};
        auto made = std::make_shared<PocketTtsSession>(std::move(setup));
        made->start();
        return made;
    }

    static PocketTtsVoiceData clonedVoice(std::int64_t frames) {
        PocketTtsVoiceData voice;
        voice.promptLength = frames;
        // promptLength and the size of audioPrompt have to agree at 1024 floats per frame: 3
        // frames need 3072 values, and 0 frames an empty prompt.
        voice.audioPrompt.assign(static_cast<std::size_t>(frames * 1024), 0.25f);
        return voice;
    }

    std::shared_ptr<models::Trace> trace_ = std::make_shared<models::Trace>();
};

std::int64_t tokenCount(const std::string& text) {
    // The text is normalised first, because the positions the session logs count the tokens of the
    // normalised text.
    const std::string normalized =
        PocketTtsSynthesizer::normalizeText(text, false, PocketTtsLanguage::english).text;
    return static_cast<std::int64_t>(inputs::characterTokenizer().encode(normalized).size());
}

TEST_F(PocketTtsStateSessionTests, EveryChunkStartsFromTheVoiceSnapshotMadeOnce) {
    const auto logs = test::RecordingLogSink::install();
    const std::shared_ptr<PocketTtsSession> speaking = session(clonedVoice(3));
    speaking->enqueue("Hello there.");
    speaking->enqueue("One two three four five six.");
    speaking->finish();
    const std::vector<AudioFrame> frames = drain(speaking->frames());

    // The conditioning reaches end of speech at once: each utterance keeps
    // its extra frames after it.
    EXPECT_THAT(utterances(frames), ElementsAre(0, 0, 0, 0, 0, 1, 1, 1));
    for (std::size_t index = 0; index < frames.size(); ++index) {
        // The decoder count runs on from 0 to 7, although the key-value state goes back to the
        // voice for the second utterance.
        EXPECT_EQ(frames[index].samples.at(0), static_cast<float>(index));
    }
    const std::vector<std::string> messages = logs.sink().messages(sessionCategory);
    // BOS-before-voice and three prompt rows, once.
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "Session state voice snapshot ready at position 4"),
              1);
    std::vector<std::string> prefilled;
    std::copy_if(messages.begin(), messages.end(), std::back_inserter(prefilled),
                 [](const std::string& message) { return message.starts_with("State KV"); });
    // Both positions start from 4, one BOS row and three prompt frames. Had the second text
    // continued from the first, its position would include the first text's tokens too.
    EXPECT_THAT(prefilled,
                ElementsAre("State KV prefilled to position " +
                                std::to_string(4 + tokenCount("Hello there.")),
                            "State KV prefilled to position " +
                                std::to_string(4 + tokenCount("One two three four five six."))));
    EXPECT_THAT(messages, Contains("Session chunk 0 (state) EOS at step 0"));
}

TEST_F(PocketTtsStateSessionTests, OneSeedGivesTheSameSamples) {
    const auto speak = [this](std::uint64_t seed) {
        const std::shared_ptr<PocketTtsSession> speaking = session(clonedVoice(2), seed);
        speaking->enqueue("Hello there.");
        speaking->finish();
        return drain(speaking->frames());
    };
    const std::vector<AudioFrame> first = speak(9);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(speak(9), first);
    EXPECT_NE(speak(10).at(0).samples, first.at(0).samples);
}

TEST_F(PocketTtsStateSessionTests, AClonedVoiceNeedsTheBosBeforeVoiceRow) {
    const std::shared_ptr<PocketTtsSession> speaking = session(clonedVoice(2), 17, std::nullopt);
    speaking->enqueue("Hello there.");
    speaking->enqueue("Never spoken.");
    try {
        // The missing row is reported here, while reading; making and starting the session does
        // not throw.
        const std::vector<AudioFrame> frames = drain(speaking->frames());
        ADD_FAILURE() << frames.size() << " frames and no error";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Processing failed: PocketTTS cloned-voice prefill requires "
                                   "bos_before_voice constant. Re-download the language pack");
    }
    // A voice without prompt frames needs no row.
    const std::shared_ptr<PocketTtsSession> silent = session(clonedVoice(0), 17, std::nullopt);
    silent->enqueue("Hello there.");
    silent->finish();
    EXPECT_FALSE(drain(silent->frames()).empty());
}

} // namespace
} // namespace kestrune
