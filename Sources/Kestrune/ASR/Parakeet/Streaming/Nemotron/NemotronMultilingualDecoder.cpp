/*
 * Turns encoder frames into token ids by greedy transducer decoding. For each frame, decodeChunk()
 * calls runStep() until the model answers blank or the symbol limit is reached, and emitToken()
 * records each other answer and advances the cursor. The cursor carries the last token and the h
 * and c arrays from step to step. Ids and timings go into the shared decoding state as they are
 * emitted, whereas the cursor is stored back only after the last frame. Step inputs may share
 * reusable buffers, so a step has to finish before the next one is prepared.
 */
#include "NemotronMultilingualDecoder.h"

#include "Kestrune/ASR/Parakeet/Streaming/NemotronChunkArrays.h"
#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/MLFixedFeatureProvider.h"
#include "Kestrune/Shared/Errors/ASRError.h"

#include <cstdlib>
#include <utility>

namespace kestrune {
namespace {

using ml::MLDictionaryFeatureProvider;
using ml::MLFeatureValue;
using ml::MLFixedFeatureProvider;
using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

const ml::MLPredictionOptions defaultOptions{};

// Returns a reference into the stored options or to the file-wide default, so the stored options
// must outlive its use.
const ml::MLPredictionOptions& optionsOr(const std::optional<ml::MLPredictionOptions>& stored) {
    return stored ? *stored : defaultOptions;
}

// Element 0 of a "token_id" output as a 32-bit signed integer.
std::int64_t tokenIdOf(const MLMultiArray& tokenId, const char* failure) {
    // Checked first because the int32 branch reads the memory directly.
    if (tokenId.count() < 1) {
        throw ASRError::processingFailed(failure);
    }
    if (tokenId.dataType() == MLMultiArrayDataType::int32) {
        return *reinterpret_cast<const std::int32_t*>(tokenId.dataPointer());
    }
    // Other element types are read through value() and narrowed to 32 bits.
    return static_cast<std::int32_t>(tokenId.value(0));
}

// The language a tag's piece names: "<de>" gives "de", anything else is
// taken whole.
std::string languageCodeOf(const std::string& piece) {
    // The size test comes first because front() and back() need a non-empty string.
    if (piece.size() >= 2 && piece.front() == '<' && piece.back() == '>') {
        return piece.substr(1, piece.size() - 2);
    }
    return piece;
}

} // namespace

// The entries are positional: the three fused paths first, then the decoder and joint of the
// separate pair.
const NemotronMultilingualDecoder::PathMessages NemotronMultilingualDecoder::frameMessages{
    "B3+B1 fused decoder_joint_noencproj failed",
    "Triple-fused decoder_joint_argmax failed",
    "Fused decoder_joint failed",
    "Decoder failed",
    "Joint failed",
};

// Must keep the same order as frameMessages, since runStep() and runBarePair() pick from either
// set by field.
const NemotronMultilingualDecoder::PathMessages NemotronMultilingualDecoder::drainMessages{
    "Drain B3+B1 failed",   "Drain B2 failed",    "Drain B1 failed",
    "Drain decoder failed", "Drain joint failed",
};

NemotronMultilingualDecoder::NemotronMultilingualDecoder(NemotronMultilingualDecodingState& state)
    : state_(state) {}

// Only the presence of the variable counts; a value of "0" disables the buffers as well.
bool NemotronMultilingualDecoder::tokenBuffersDisabled() {
    return std::getenv(disableTokenPreallocVariable) != nullptr;
}

MLMultiArray NemotronMultilingualDecoder::extractEncoderStep(const MLMultiArray& encoded,
                                                             std::int64_t timeIndex) {
    // The width is dimension 1 of a three-dimensional array. Any other rank gives 0 here, so
    // shape()[1] is not read out of range.
    const std::int64_t width = encoded.shape().size() == 3 ? encoded.shape()[1] : 0;
    MLMultiArray step({1, width, 1}, MLMultiArrayDataType::float32);
    NemotronChunkArrays::fillEncoderStep(step, encoded, timeIndex);
    return step;
}

std::vector<std::int64_t>
NemotronMultilingualDecoder::decodeChunk(const MLMultiArray& encoded,
                                         const std::optional<MLMultiArray>& encoderProj,
                                         std::chrono::steady_clock::time_point decodeStart) {
    // The optionals are dereferenced below without another test, the tokenizer in the partial
    // callback included.
    if (!state_.hState || !state_.cState || !state_.tokenizer) {
        throw ASRError(ASRError::Case::notInitialized);
    }
    if (encoded.shape().size() != 3 || encoded.shape()[0] < 1) {
        throw ASRError::processingFailed("Encoder failed to produce output");
    }
    // Dimension 2 counts the frames; with none, the loop is skipped and the cursor goes back
    // unchanged.
    const std::int64_t frames = encoded.shape()[2];
    DecoderCursor cursor{state_.lastToken, *state_.hState, *state_.cState};
    std::vector<std::int64_t> newTokens;
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        // With a step buffer in place, each frame overwrites the same memory, so this array is
        // valid only until the next iteration.
        const MLMultiArray encoderStep = encoderStepOf(encoded, frame);
        const std::optional<MLMultiArray> projectionStep = projectionStepOf(encoderProj, frame);
        const StepSettings settings{frameMessages, !tokenBuffersDisabled(), true};
        // The limit stops a model that never answers blank from holding the loop on one frame;
        // decoding then goes on with the next frame.
        for (int emitted = 0; emitted < maxSymbolsPerFrame; ++emitted) {
            StepOutcome outcome =
                runStep(settings, encoderStep, projectionStep ? &*projectionStep : nullptr, cursor);
            // On blank, the h and c arrays of this step are discarded. The cursor moves only on
            // emitted tokens, so the next frame starts from the state of the last one.
            if (outcome.token == state_.blankIdx) {
                break;
            }
            emitToken(outcome.token, frame, std::move(outcome.h), std::move(outcome.c), cursor,
                      newTokens);
        }
    }
    // Counted from the caller's start time, so work done between that moment and this call is
    // included, but the partial callback below is not.
    const auto elapsed = std::chrono::steady_clock::now() - decodeStart;
    state_.decNanos += static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
    state_.lastToken = cursor.token;
    state_.hState = std::move(cursor.h);
    state_.cState = std::move(cursor.c);
    // Runs after the state is stored back, so the callback meets up-to-date values. It gets the
    // text of all accumulated ids, not just this chunk's, and is skipped when the chunk added
    // none.
    if (!newTokens.empty() && state_.partialCallback) {
        state_.partialCallback(state_.tokenizer->decode(state_.accumulatedTokenIds).text);
    }
    return newTokens;
}

// Keeps emitting from one given frame until blank or the drain limit. Unlike decodeChunk(), it
// advances only the caller's cursor and does not store it in the state, so the caller has to do
// that if decoding is to continue from there.
void NemotronMultilingualDecoder::drainFrame(std::int64_t frame, const MLMultiArray& encoderStep,
                                             const std::optional<MLMultiArray>& encoderProjStep,
                                             DecoderCursor& cursor,
                                             std::vector<std::int64_t>& newTokens) {
    // Draining uses the token buffers whatever the environment variable says, and runs the
    // separate decoder and joint with default options. The fused paths still use their stored
    // options.
    const StepSettings settings{drainMessages, true, false};
    for (int drained = 0; drained < maxDrainSymbols; ++drained) {
        StepOutcome outcome =
            runStep(settings, encoderStep, encoderProjStep ? &*encoderProjStep : nullptr, cursor);
        if (outcome.token == state_.blankIdx) {
            return;
        }
        emitToken(outcome.token, frame, std::move(outcome.h), std::move(outcome.c), cursor,
                  newTokens);
    }
}

// Records a token and makes it the input of the next step. The h and c arrays must come from the
// step that produced this token, or the next prediction would start from a mismatched state.
void NemotronMultilingualDecoder::emitToken(std::int64_t token, std::int64_t frameInChunk,
                                            MLMultiArray hOut, MLMultiArray cOut,
                                            DecoderCursor& cursor,
                                            std::vector<std::int64_t>& newTokens) {
    newTokens.push_back(token);
    state_.accumulatedTokenIds.push_back(token);
    appendTokenTiming(token, frameInChunk);
    cursor.token = static_cast<std::int32_t>(token);
    cursor.h = std::move(hOut);
    cursor.c = std::move(cOut);
    // A language tag is kept in the id lists and fed back to the model like any other token; the
    // rest of this method only looks for the language.
    if (!state_.langTagTokenIds.contains(token) || !state_.tokenizer) {
        return;
    }
    const std::optional<std::string> piece = tokenizerPiece(token, *state_.tokenizer);
    // The first tag that yields a piece wins; later tags do not change the language.
    if (piece && !state_.firstDetectedLanguage) {
        state_.firstDetectedLanguage = languageCodeOf(*piece);
    }
}

// Language tags get no timing, so accumulatedTokenTimings can be shorter than accumulatedTokenIds
// and the two must not be matched by index.
void NemotronMultilingualDecoder::appendTokenTiming(std::int64_t tokenId,
                                                    std::int64_t frameInChunk) {
    if (state_.langTagTokenIds.contains(tokenId)) {
        return;
    }
    // Frames count from the start of the chunk, and the base shifts them onto the stream. With a
    // base of 40, frame 3 starts at 43 * frameSeconds and ends at 44 * frameSeconds; tokens
    // emitted on the same frame share these times.
    const std::int64_t absoluteFrame = state_.absoluteFrameBase + frameInChunk;
    const double start = static_cast<double>(absoluteFrame) * frameSeconds;
    std::optional<std::string> piece;
    if (state_.tokenizer) {
        piece = state_.tokenizer->rawToken(tokenId);
    }
    // An id without a piece still gets an entry, with empty text. The 1.0 is a constant, not a
    // score taken from the model.
    state_.accumulatedTokenTimings.push_back(
        {piece.value_or(std::string()), tokenId, start, start + frameSeconds, 1.0F});
}

// Decodes the id as a sequence of one. A tag comes back as a detected language and is wrapped in
// angle brackets again, which languageCodeOf() later strips: "de" becomes "<de>" and then "de".
std::optional<std::string>
NemotronMultilingualDecoder::tokenizerPiece(std::int64_t id,
                                            const NemotronMultilingualTokenizer& tokenizer) {
    const std::int64_t ids[] = {id};
    NemotronMultilingualDecoded decoded = tokenizer.decode(ids);
    if (decoded.detectedLanguage) {
        return "<" + *decoded.detectedLanguage + ">";
    }
    if (decoded.text.empty()) {
        return std::nullopt;
    }
    return std::move(decoded.text);
}

// The order of the tests is the order of preference. The b3b1 path also needs a projected frame,
// so without one the choice falls to the next loaded model; the bare path needs both of its
// models.
std::optional<NemotronMultilingualDecoder::Path>
NemotronMultilingualDecoder::choosePath(bool hasProjectionStep) const {
    const NemotronMultilingualDecodingState::Models& models = state_.models;
    if (models.decoderJointNoEncProj && hasProjectionStep) {
        return Path::b3b1;
    }
    if (models.decoderJointArgmax) {
        return Path::b2;
    }
    if (models.decoderJoint) {
        return Path::b1;
    }
    if (models.decoder && models.joint) {
        return Path::bare;
    }
    return std::nullopt;
}

// Runs one prediction and returns the chosen token with the new h and c arrays. It leaves the
// cursor alone, so the caller can drop the outcome on blank.
NemotronMultilingualDecoder::StepOutcome
NemotronMultilingualDecoder::runStep(const StepSettings& settings, const MLMultiArray& encoderStep,
                                     const MLMultiArray* projectionStep,
                                     const DecoderCursor& cursor) {
    const std::optional<Path> path = choosePath(projectionStep != nullptr);
    if (!path) {
        throw ASRError::processingFailed(noDecodePathMessage);
    }
    const MLMultiArray token = tokenInput(settings.useTokenBuffers, cursor.token);
    const MLMultiArray tokenLength = tokenLengthInput(settings.useTokenBuffers);
    if (*path == Path::bare) {
        return runBarePair(settings, encoderStep, token, tokenLength, cursor);
    }
    const NemotronMultilingualDecodingState::Models& models = state_.models;
    const NemotronMultilingualDecodingState::PredictionOptionsSet& options =
        state_.predictionOptions;
    // The switch fills these in for the three fused paths, which then share one prediction call.
    // The models can be dereferenced because choosePath() returns a path only when its model is
    // present.
    const ml::MLModel* model = nullptr;
    const ml::MLPredictionOptions* stepOptions = nullptr;
    const char* failure = nullptr;
    const char* frameFeature = "encoder";
    const MLMultiArray* frameInput = &encoderStep;
    switch (*path) {
    case Path::b3b1:
        model = &*models.decoderJointNoEncProj;
        stepOptions = &optionsOr(options.decoderJointNoEncProj);
        failure = settings.messages.b3b1;
        // This path takes the projected frame in place of the plain encoder frame, under its own
        // feature name.
        frameFeature = "encoder_proj";
        frameInput = projectionStep;
        break;
    case Path::b2:
        model = &*models.decoderJointArgmax;
        stepOptions = &optionsOr(options.decoderJointArgmax);
        failure = settings.messages.b2;
        break;
    case Path::b1:
        model = &*models.decoderJoint;
        stepOptions = &optionsOr(options.decoderJoint);
        failure = settings.messages.b1;
        break;
    case Path::bare:
        // Ran above.
        break;
    }
    const MLFixedFeatureProvider<5> input({{
        {"token", MLFeatureValue(token)},
        {"token_length", MLFeatureValue(tokenLength)},
        {"h_in", MLFeatureValue(cursor.h)},
        {"c_in", MLFeatureValue(cursor.c)},
        {frameFeature, MLFeatureValue(*frameInput)},
    }});
    const MLDictionaryFeatureProvider output = model->prediction(input, *stepOptions);
    // Only the b2 model picks the token itself; the others return logits, from which the highest
    // index is taken below.
    const char* tokenFeature = *path == Path::b2 ? "token_id" : "logits";
    // Read before anything else runs: a stored backing may be rewritten by
    // the model's next call.
    const std::optional<MLMultiArray> answer = output.multiArray(tokenFeature);
    std::optional<MLMultiArray> h = output.multiArray("h_out");
    std::optional<MLMultiArray> c = output.multiArray("c_out");
    // All three outputs are required, since a token without its h and c arrays could not be
    // carried into the next step.
    if (!answer || !h || !c) {
        throw ASRError::processingFailed(failure);
    }
    const std::int64_t next = *path == Path::b2
                                  ? tokenIdOf(*answer, failure)
                                  : NemotronChunkArrays::findMaxIndex(*answer, failure);
    return {next, std::move(*h), std::move(*c)};
}

// Does in two predictions what a fused model does in one: the decoder turns the last token and
// state into an output, and the joint combines that with the encoder frame. The new h and c arrays
// come from the decoder, the token from the joint's logits.
NemotronMultilingualDecoder::StepOutcome NemotronMultilingualDecoder::runBarePair(
    const StepSettings& settings, const MLMultiArray& encoderStep, const MLMultiArray& token,
    const MLMultiArray& tokenLength, const DecoderCursor& cursor) {
    const NemotronMultilingualDecodingState::PredictionOptionsSet& options =
        state_.predictionOptions;
    // One flag governs both calls, so decoder and joint either both use their stored options or
    // both use the defaults.
    const bool stored = settings.storedOptionsForBarePair;
    const MLFixedFeatureProvider<4> decoderInput({{
        {"token", MLFeatureValue(token)},
        {"token_length", MLFeatureValue(tokenLength)},
        {"h_in", MLFeatureValue(cursor.h)},
        {"c_in", MLFeatureValue(cursor.c)},
    }});
    const MLDictionaryFeatureProvider decoderOutput = state_.models.decoder->prediction(
        decoderInput, stored ? optionsOr(options.decoder) : defaultOptions);
    const std::optional<MLMultiArray> decoderOut = decoderOutput.multiArray("decoder_out");
    std::optional<MLMultiArray> h = decoderOutput.multiArray("h_out");
    std::optional<MLMultiArray> c = decoderOutput.multiArray("c_out");
    if (!decoderOut || !h || !c) {
        throw ASRError::processingFailed(settings.messages.decoder);
    }
    // The joint is given this slice, not the decoder's whole output.
    const MLMultiArray slice = NemotronChunkArrays::sliceDecoderOutput(*decoderOut);
    const MLFixedFeatureProvider<2> jointInput({{
        {"encoder", MLFeatureValue(encoderStep)},
        {"decoder", MLFeatureValue(slice)},
    }});
    const MLDictionaryFeatureProvider jointOutput = state_.models.joint->prediction(
        jointInput, stored ? optionsOr(options.joint) : defaultOptions);
    const std::optional<MLMultiArray> logits = jointOutput.multiArray("logits");
    if (!logits) {
        throw ASRError::processingFailed(settings.messages.joint);
    }
    const std::int64_t next = NemotronChunkArrays::findMaxIndex(*logits, settings.messages.joint);
    return {next, std::move(*h), std::move(*c)};
}

// With the buffer in use, each call overwrites the token of the step before, so an array returned
// earlier shows the new value too. Without it, each step gets a fresh 1 by 1 array.
MLMultiArray NemotronMultilingualDecoder::tokenInput(bool useTokenBuffers,
                                                     std::int32_t token) const {
    const std::optional<MLMultiArray>& buffer = state_.stepBuffers.tokenInputBuf;
    if (useTokenBuffers && buffer) {
        // A handle onto the manager's buffer: the value lands in its memory.
        MLMultiArray input = *buffer;
        input.setValue(0, token);
        return input;
    }
    return MLMultiArray::int32Scalar({1, 1}, token);
}

MLMultiArray NemotronMultilingualDecoder::tokenLengthInput(bool useTokenBuffers) const {
    const std::optional<MLMultiArray>& buffer = state_.stepBuffers.tokenLenBuf;
    if (useTokenBuffers && buffer) {
        // Handed over as it stands, so the buffer must already hold the length; the fallback below
        // writes 1.
        return *buffer;
    }
    return MLMultiArray::int32Scalar({1}, 1);
}

MLMultiArray NemotronMultilingualDecoder::encoderStepOf(const MLMultiArray& encoded,
                                                        std::int64_t frame) const {
    const std::optional<MLMultiArray>& buffer = state_.stepBuffers.encoderStepBuf;
    if (buffer) {
        // Writes into the shared buffer and returns a handle to it. This does not depend on the
        // token buffer setting, which covers only the token and its length.
        NemotronChunkArrays::fillEncoderStep(*buffer, encoded, frame);
        return *buffer;
    }
    return extractEncoderStep(encoded, frame);
}

std::optional<MLMultiArray>
NemotronMultilingualDecoder::projectionStepOf(const std::optional<MLMultiArray>& encoderProj,
                                              std::int64_t frame) const {
    // Without the model that consumes it, a projection is not extracted; the empty result makes
    // choosePath() pass over b3b1.
    if (!encoderProj || !state_.models.decoderJointNoEncProj) {
        return std::nullopt;
    }
    const std::optional<MLMultiArray>& buffer = state_.stepBuffers.encoderProjStepBuf;
    if (buffer) {
        NemotronChunkArrays::fillEncoderProjStep(*buffer, *encoderProj, frame);
        return *buffer;
    }
    return NemotronChunkArrays::extractEncoderProjStep(*encoderProj, frame);
}

} // namespace kestrune
