#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/ML/MLPredictionOptions.h"
#include "NemotronMultilingualDecodingState.h"
#include "NemotronMultilingualTokenizer.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Greedy transducer decoding of one encoded chunk of the multilingual
// streaming recognizer, frame by frame, and the drain that finishes a frame
// on which a batched look-ahead found speech. Each step runs the best
// decode path the loaded models offer, chosen anew at every step: the fused
// decoder-joint on the projected encoder frame (B3+B1), the fused model that
// also picks the token (B2), the fused decoder-joint (B1), or the bare
// prediction network followed by the joint.
//
// Emitted tokens go into the state's transcript as they are found, so they
// stay there when a later step fails; the prediction network's state is
// written back only when a chunk ends normally. Runs on the recognizer's
// thread; the state must not be touched elsewhere meanwhile.
class NemotronMultilingualDecoder {
public:
    static constexpr const char* noDecodePathMessage =
        "No decode path: need a fused decoder_joint (B1/B3/B2) or bare decoder+joint";
    // Present with any value, the token inputs are made anew at every step.
    static constexpr const char* disableTokenPreallocVariable = "KESTRUNE_DISABLE_TOKEN_PREALLOC";
    static constexpr int maxSymbolsPerFrame = 10;
    // The drain's limit, after the token that started it.
    static constexpr int maxDrainSymbols = 9;
    // One encoder frame: 1280 samples at 16 kHz.
    static constexpr double frameSeconds = 0.08;

    // The prediction network's running state: the last token and the state
    // from before it was fed.
    struct DecoderCursor {
        std::int32_t token = 0;
        ml::MLMultiArray h;
        ml::MLMultiArray c;
    };

    explicit NemotronMultilingualDecoder(NemotronMultilingualDecodingState& state);

    // Decodes every frame of `encoded` [1, D, T], using `encoderProj`
    // [1, T, P] for the B3+B1 path when there is one; then writes the
    // state back, adds the time since `decodeStart` to decNanos and, when
    // the chunk emitted tokens, gives the partial callback the whole
    // transcript. Returns the chunk's tokens. Throws
    // ASRError(notInitialized) without a decoder state or tokenizer,
    // ASRError(processingFailed) for a missing model output, no decode path
    // or arrays of the wrong form, and the models' errors unchanged.
    std::vector<std::int64_t> decodeChunk(const ml::MLMultiArray& encoded,
                                          const std::optional<ml::MLMultiArray>& encoderProj,
                                          std::chrono::steady_clock::time_point decodeStart);

    // Emits up to nine more tokens on `frame`, one step at a time, until a
    // step answers blank; the token inputs are the reusable ones whenever
    // they exist, and the bare pair runs with default options. The errors of
    // decodeChunk, with the drain's own messages.
    void drainFrame(std::int64_t frame, const ml::MLMultiArray& encoderStep,
                    const std::optional<ml::MLMultiArray>& encoderProjStep, DecoderCursor& cursor,
                    std::vector<std::int64_t>& newTokens);

    // Emits a non-blank token found on a frame of the chunk: into the
    // chunk's and the transcript's ids, its timing, the cursor committed to
    // it and the state outputs of its step, and, for a language tag, the
    // first detected language.
    void emitToken(std::int64_t token, std::int64_t frameInChunk, ml::MLMultiArray hOut,
                   ml::MLMultiArray cOut, DecoderCursor& cursor,
                   std::vector<std::int64_t>& newTokens);

    // Records when a token was spoken: its frame's start in the stream and
    // one frame long, with the raw vocabulary piece ("" for none). Language
    // tags get no record.
    void appendTokenTiming(std::int64_t tokenId, std::int64_t frameInChunk);

    // The text of one id as the tokenizer decodes it, a language tag as its
    // code in angle brackets; nothing when that is empty.
    static std::optional<std::string>
    tokenizerPiece(std::int64_t id, const NemotronMultilingualTokenizer& tokenizer);

    // [1, D, 1]: frame `timeIndex` of `encoded`. Throws
    // ASRError(processingFailed) for a frame outside it.
    static ml::MLMultiArray extractEncoderStep(const ml::MLMultiArray& encoded,
                                               std::int64_t timeIndex);

    // Whether the environment switches the reusable token inputs off; read
    // anew at every call.
    static bool tokenBuffersDisabled();

private:
    enum class Path {
        b3b1,
        b2,
        b1,
        bare,
    };

    // What a missing output of each path is reported as.
    struct PathMessages {
        const char* b3b1;
        const char* b2;
        const char* b1;
        const char* decoder;
        const char* joint;
    };

    // How a step is run: whether the reusable token inputs may be used, and
    // whether the bare pair takes its stored options.
    struct StepSettings {
        const PathMessages& messages;
        bool useTokenBuffers = true;
        bool storedOptionsForBarePair = true;
    };

    struct StepOutcome {
        std::int64_t token = 0;
        ml::MLMultiArray h;
        ml::MLMultiArray c;
    };

    static const PathMessages frameMessages;
    static const PathMessages drainMessages;

    std::optional<Path> choosePath(bool hasProjectionStep) const;
    StepOutcome runStep(const StepSettings& settings, const ml::MLMultiArray& encoderStep,
                        const ml::MLMultiArray* projectionStep, const DecoderCursor& cursor);
    StepOutcome runBarePair(const StepSettings& settings, const ml::MLMultiArray& encoderStep,
                            const ml::MLMultiArray& token, const ml::MLMultiArray& tokenLength,
                            const DecoderCursor& cursor);
    ml::MLMultiArray tokenInput(bool useTokenBuffers, std::int32_t token) const;
    ml::MLMultiArray tokenLengthInput(bool useTokenBuffers) const;
    // The encoder step of a frame, in the reusable buffer when there is one.
    ml::MLMultiArray encoderStepOf(const ml::MLMultiArray& encoded, std::int64_t frame) const;
    // The projection step of a frame, when the B3+B1 path can use one.
    std::optional<ml::MLMultiArray>
    projectionStepOf(const std::optional<ml::MLMultiArray>& encoderProj, std::int64_t frame) const;

    NemotronMultilingualDecodingState& state_;
};

} // namespace kestrune
