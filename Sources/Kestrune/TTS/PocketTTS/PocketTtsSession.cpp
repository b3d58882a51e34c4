/*
 * Turns queued texts into audio frames on one worker thread. A text is trimmed and cut into
 * chunks, and a chunk runs a step loop that makes a latent, decodes it to samples and feeds the
 * latent back as the next input. generateChunk picks between passing caches in and out and driving
 * a state engine; both paths advance the same Mimi state and noise generator, so chunks must run
 * strictly in order. Callers reach the worker through the text channel, the frame channel and a
 * cancel flag that is polled between steps. An exception in the loop travels to the reader through
 * the frame channel.
 */
#include "PocketTtsSession.h"

#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "PocketTTSError.h"
#include "PocketTtsConstants.h"
#include "PocketTtsDecoding.h"
#include "PocketTtsKVCache.h"
#include "PocketTtsModelStore.h"
#include "PocketTtsStateEngine.h"
#include "PocketTtsSynthesisInputs.h"
#include "PocketTtsTextChunking.h"
#include "PocketTtsTextNormalization.h"

#include <cmath>
#include <exception>
#include <utility>

namespace kestrune {

namespace {

using PocketTtsSynthesizer::AudioFrame;

// Built once on first use, even when several threads get here together.
const AppLogger& logger() {
    static const AppLogger instance(std::string(LoggerCategories::pocketTtsSession));
    return instance;
}

// Drops the fraction for log lines: 126.0 prints as 126, where std::to_string on the double would
// give 126.000000.
std::string integer(double value) {
    return std::to_string(static_cast<std::int64_t>(std::trunc(value)));
}

// The end-of-speech rule both paths share: the first step whose logit is
// above the threshold is recorded, and the chunk ends `limit` steps after
// it, before that step is decoded.
class EndOfSpeech {
public:
    // With a limit of 3 and detection at step 10, steps 10 to 12 are still decoded and step 13
    // ends the chunk; a limit of 0 ends it at step 10 itself.
    explicit EndOfSpeech(std::int64_t limit) : limit_(limit) {}

    // Records `step` when its logit is the first above the threshold;
    // true then, so the caller can log it.
    bool detectedAt(std::int64_t step, float logit) {
        // The negative marker restricts recording to the first hit, so later logits above the
        // threshold cannot push the end of the chunk further back.
        if (logit > PocketTtsConstants::eosThreshold && eosStep_ < 0) {
            eosStep_ = step;
            return true;
        }
        return false;
    }
    // Whether `step` is past the frames kept after end of speech.
    bool endsChunk(std::int64_t step) const { return eosStep_ >= 0 && step >= eosStep_ + limit_; }

private:
    const std::int64_t limit_;
    // The recorded step; negative until then.
    std::int64_t eosStep_ = -1;
};

// Joins the rows end to end in order, the layout the engine's prefill takes together with a row
// count. The embedding width only sizes the reservation; no rows give an empty vector.
std::vector<float> flatten(const std::vector<std::vector<float>>& rows) {
    std::vector<float> flat;
    flat.reserve(rows.size() * static_cast<std::size_t>(PocketTtsConstants::embeddingDim));
    for (const std::vector<float>& row : rows) {
        flat.insert(flat.end(), row.begin(), row.end());
    }
    return flat;
}

} // namespace

PocketTtsSession::PocketTtsSession(Setup setup) : setup_(std::move(setup)) {}

PocketTtsSession::~PocketTtsSession() {
    // The worker uses `this`, and destroying a std::thread that is still joinable terminates the
    // program, so the join inside cancel() has to come before the members go away.
    cancel();
}

void PocketTtsSession::enqueue(std::string text) {
    texts_.send(std::move(text));
}

void PocketTtsSession::finish() {
    texts_.finish();
}

void PocketTtsSession::cancel() {
    // The flag is set before the queue closes, so a worker woken by the closing already sees the
    // cancellation and does not begin another queued text.
    cancelRequested_ = true;
    texts_.finish();
    // The lock is held through the join: a second caller waits here, then finds the thread no
    // longer joinable and returns, also after generation has stopped. A session that was never
    // started has nothing to join.
    const std::lock_guard lock(threadMutex_);
    // A thread cannot join itself, so a call made on the generation thread only leaves the signals
    // above.
    if (generationThread_.joinable() && generationThread_.get_id() != std::this_thread::get_id()) {
        generationThread_.join();
    }
}

bool PocketTtsSession::start() {
    const std::lock_guard lock(threadMutex_);
    if (started_) {
        return false;
    }
    // Never cleared, so a session runs once. A first start() after cancel() still launches the
    // thread, which then just ends the frames.
    started_ = true;
    generationThread_ = std::thread([this] { generateLoop(); });
    return true;
}

bool PocketTtsSession::isCancelled() const {
    return cancelRequested_ || frames_.hasEnded();
}

void PocketTtsSession::generateLoop() {
    std::int64_t utteranceIndex = 0;
    try {
        while (const std::optional<std::string> text = texts_.next()) {
            // Leaving here drops the texts still queued, yet still reaches frames_.finish(), which
            // is why a cancelled stream ends without an error.
            if (isCancelled()) {
                break;
            }
            const std::string trimmed =
                UnicodeText::trimmed(*text, UnicodeText::isWhitespaceOrNewline);
            // A blank text uses up no utterance index: "a", " ", "b" are spoken as utterances 0
            // and 1.
            if (trimmed.empty()) {
                continue;
            }
            const std::vector<PocketTtsSynthesizer::TextChunk> chunks =
                PocketTtsSynthesizer::chunkTextWithMetadata(
                    trimmed, setup_.constants.tokenizer, setup_.maxTokensPerChunk, setup_.language);
            const auto chunkCount = static_cast<std::int64_t>(chunks.size());
            logger().info("Session enqueued '" + trimmed + "', " + std::to_string(chunkCount) +
                          " chunk(s)");
            for (std::int64_t index = 0; index < chunkCount && !isCancelled(); ++index) {
                const PocketTtsSynthesizer::TextChunk& chunk =
                    chunks[static_cast<std::size_t>(index)];
                generateChunk(chunk.text, chunk.isMidSentence, index, chunkCount, utteranceIndex);
            }
            ++utteranceIndex;
        }
        frames_.finish();
    } catch (...) {
        // An exception leaving the thread function would terminate the program, so it is captured
        // and handed to the reader instead.
        frames_.fail(std::current_exception());
    }
    // Nothing more is spoken: later texts are refused.
    texts_.finish();
}

// The frame index is the step within the chunk and starts again at 0 for the next one, so a reader
// needs the utterance, chunk and frame indices together to identify a frame.
void PocketTtsSession::emit(std::vector<float> samples, std::int64_t frameIndex,
                            std::int64_t chunkIndex, std::int64_t chunkCount,
                            std::int64_t utteranceIndex) const {
    AudioFrame frame;
    frame.samples = std::move(samples);
    frame.frameIndex = frameIndex;
    frame.chunkIndex = chunkIndex;
    frame.chunkCount = chunkCount;
    frame.utteranceIndex = utteranceIndex;
    frames_.send(std::move(frame));
}

void PocketTtsSession::generateChunk(const std::string& text, bool isMidSentence,
                                     std::int64_t chunkIndex, std::int64_t chunkCount,
                                     std::int64_t utteranceIndex) {
    using namespace PocketTtsSynthesizer;
    // The stateful models win if both kinds are filled in.
    if (setup_.stateModels) {
        if (!PocketTtsModelStore::runtimeSupportsStatefulModels()) {
            throw PocketTTSError::processingFailed(
                "PocketTTS `.aneState` placement needs a runtime with model state");
        }
        generateChunkStateful(text, isMidSentence, chunkIndex, chunkCount, utteranceIndex);
        return;
    }
    if (!setup_.models || !setup_.voiceKVSnapshot) {
        throw PocketTTSError::processingFailed(
            "PocketTTS session misconfigured: IO models missing");
    }
    const GenerationModels& models = *setup_.models;

    const NormalizedText normalized = normalizeText(text, isMidSentence, setup_.language);
    logger().info("Session chunk " + std::to_string(chunkIndex) + ": '" + normalized.text + "'");
    const std::vector<std::int64_t> tokenIds =
        normalized.text.empty() ? std::vector<std::int64_t>{}
                                : setup_.constants.tokenizer.encode(normalized.text);
    const std::vector<std::vector<float>> rows = embedTokens(tokenIds, setup_.constants);
    // The chunk starts from the voice: the template's values copied into the
    // session's own arrays, which the models only read (their outputs
    // replace the handles in `state`).
    if (workingCache_) {
        restoreKVCacheState(*setup_.voiceKVSnapshot, *workingCache_);
    } else {
        workingCache_ = cloneKVCacheState(*setup_.voiceKVSnapshot);
    }
    // Copies the handles, so when the steps replace those in `state`, `workingCache_` still holds
    // the arrays that the next chunk refills.
    KVCacheState state = *workingCache_;
    conditionOnText(rows, state, models.condModel, models.condLayerKeys, models.condPrefillModel,
                    models.condPrefillLayerKeys, models.useCondPrefill);

    // Bounds the loop when no logit ever passes the threshold. The estimate takes the chunk text
    // as it was before normalization.
    const std::int64_t maxFrames = estimateMaxFrames(text);
    EndOfSpeech endOfSpeech(normalized.framesAfterEos +
                            PocketTtsConstants::extraFramesAfterDetection);
    // The first step has no previous latent, so it gets a start marker: the BOS embedding when the
    // layer keys include `vCacheKeys`, otherwise a NaN sequence. Later steps get the latent just
    // decoded.
    ml::MLMultiArray sequence = models.flowlmLayerKeys.vCacheKeys
                                    ? createSequenceFromLatent(setup_.constants.bosEmbedding)
                                    : createNaNSequence();
    for (std::int64_t step = 0; step < maxFrames; ++step) {
        if (isCancelled()) {
            return;
        }
        const FlowLMStepResult result =
            runFlowLMStep(sequence, setup_.bosEmb, state, models.stepModel, models.flowlmLayerKeys);
        if (endOfSpeech.detectedAt(step, result.eosLogit)) {
            logger().info("Session chunk " + std::to_string(chunkIndex) + " EOS at step " +
                          std::to_string(step));
        }
        // Checked before flowDecode and the Mimi decoder, so the ending step makes no audio and
        // leaves the noise generator and the decoder state untouched for the next chunk.
        if (endOfSpeech.endsChunk(step)) {
            return;
        }
        const std::vector<float> latent =
            flowDecode(result.transformerOut, setup_.temperature, models.flowModel, setup_.rng);
        std::vector<float> samples =
            runMimiDecoder(latent, setup_.mimiState, setup_.mimiModel, setup_.mimiKeys);
        emit(std::move(samples), step, chunkIndex, chunkCount, utteranceIndex);
        sequence = createSequenceFromLatent(latent);
    }
}

// Builds the engine on first use and keeps it for the session; chunks share it, so its state must
// be reset before each one.
PocketTtsStateEngine& PocketTtsSession::stateEngine() {
    if (stateEngine_) {
        return *stateEngine_;
    }
    if (!setup_.stateModels) {
        throw PocketTTSError::processingFailed(
            "PocketTTS state session missing multifunction models");
    }
    stateEngine_ = std::make_unique<PocketTtsStateEngine>(
        *setup_.stateModels, static_cast<int>(transformerLayers(setup_.language)));
    return *stateEngine_;
}

// Prepares the voice once, from one of three sources: a ready cache snapshot, a zeroed state when
// there is no prompt, or a prefill of the audio prompt. The last two overwrite the engine's state,
// so the caller must reset the engine afterwards. The returned reference points into the session
// and is not replaced by later calls.
const PocketTtsFp16Snapshot&
PocketTtsSession::stateVoiceFp16Snapshot(PocketTtsStateEngine& engine) {
    if (stateVoiceSnapshot_) {
        return *stateVoiceSnapshot_;
    }
    if (!setup_.stateVoiceData) {
        throw PocketTTSError::processingFailed("PocketTTS state session missing voice data");
    }
    const PocketTtsVoiceData& voice = *setup_.stateVoiceData;
    PocketTtsFp16Snapshot snapshot;
    if (voice.cacheSnapshot) {
        snapshot = PocketTtsStateEngine::fp16Snapshot(
            *voice.cacheSnapshot, static_cast<int>(transformerLayers(setup_.language)));
    } else if (voice.promptLength < 1) {
        engine.resetToZero();
        snapshot = engine.captureSnapshot();
    } else {
        const std::optional<std::vector<float>>& bosBeforeVoice = setup_.constants.bosBeforeVoice;
        if (!bosBeforeVoice) {
            throw PocketTTSError::processingFailed(
                "PocketTTS cloned-voice prefill requires bos_before_voice constant. Re-download "
                "the language pack");
        }
        const auto promptValues =
            static_cast<std::size_t>(voice.promptLength * PocketTtsConstants::embeddingDim);
        // Guards the iterator range below, which would otherwise run past the end of a short
        // prompt. Surplus floats are ignored.
        if (voice.audioPrompt.size() < promptValues) {
            throw PocketTTSError::processingFailed(
                "audio prompt has " + std::to_string(voice.audioPrompt.size()) +
                " floats, expected at least " + std::to_string(promptValues));
        }
        // The BOS row goes in front of the prompt and adds one position, hence the `+ 1` in the
        // prefill: a prompt length of 125 fills 126 rows.
        std::vector<float> flat = *bosBeforeVoice;
        flat.insert(flat.end(), voice.audioPrompt.begin(),
                    voice.audioPrompt.begin() + static_cast<std::ptrdiff_t>(promptValues));
        engine.resetToZero();
        engine.prefill(flat, voice.promptLength + 1);
        snapshot = engine.captureSnapshot();
    }
    stateVoiceSnapshot_ = std::move(snapshot);
    logger().info("Session state voice snapshot ready at position " +
                  integer(stateVoiceSnapshot_->position));
    return *stateVoiceSnapshot_;
}

void PocketTtsSession::generateChunkStateful(const std::string& text, bool isMidSentence,
                                             std::int64_t chunkIndex, std::int64_t chunkCount,
                                             std::int64_t utteranceIndex) {
    using namespace PocketTtsSynthesizer;
    PocketTtsStateEngine& engine = stateEngine();
    // Must come before engine.reset(), since preparing the snapshot may itself run the engine.
    const PocketTtsFp16Snapshot& voice = stateVoiceFp16Snapshot(engine);

    const NormalizedText normalized = normalizeText(text, isMidSentence, setup_.language);
    logger().info("Session chunk " + std::to_string(chunkIndex) + " (state): '" + normalized.text +
                  "'");
    const std::vector<std::int64_t> tokenIds =
        normalized.text.empty() ? std::vector<std::int64_t>{}
                                : setup_.constants.tokenizer.encode(normalized.text);
    const std::vector<std::vector<float>> rows = embedTokens(tokenIds, setup_.constants);
    // Returns the engine to the position just after the voice, discarding the text and frames of
    // the previous chunk.
    engine.reset(voice);
    engine.prefill(flatten(rows), static_cast<std::int64_t>(rows.size()));
    logger().info("State KV prefilled to position " + integer(engine.position()));

    const std::int64_t maxFrames = estimateMaxFrames(text);
    EndOfSpeech endOfSpeech(normalized.framesAfterEos +
                            PocketTtsConstants::extraFramesAfterDetection);
    std::vector<float> sequence = setup_.constants.bosEmbedding;
    for (std::int64_t step = 0; step < maxFrames; ++step) {
        if (isCancelled()) {
            return;
        }
        // The generator is handed over before the end check, so the ending step can also use up
        // noise, unlike in generateChunk, where flowDecode comes after that check.
        const FrameNoise noise = frameNoise(setup_.temperature, setup_.rng);
        PocketTtsStateEngine::Frame frame = engine.generateFrame(sequence, noise);
        if (endOfSpeech.detectedAt(step, frame.eosLogit)) {
            logger().info("Session chunk " + std::to_string(chunkIndex) + " (state) EOS at step " +
                          std::to_string(step));
        }
        if (endOfSpeech.endsChunk(step)) {
            return;
        }
        std::vector<float> samples =
            runMimiDecoder(frame.latent, setup_.mimiState, setup_.mimiModel, setup_.mimiKeys);
        emit(std::move(samples), step, chunkIndex, chunkCount, utteranceIndex);
        // The latent is moved only once the Mimi decoder has read it.
        sequence = std::move(frame.latent);
    }
}

} // namespace kestrune
