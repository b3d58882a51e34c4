#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/Shared/ComponentDefaults.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrune {

// The greedy transducer decoder of the end-of-utterance recognizer. It walks
// an encoder output frame by frame, asks the prediction and joint networks
// for the next symbol (the joint network picks it, so there is no arg-max
// here), keeps the LSTM state and the last token across chunks, and stops a
// chunk at the end-of-utterance symbol. Either a reference arrangement (a
// decoder and a joint model, two predictions per step) or one fused model
// (one prediction per step) does the work.
//
// Not for concurrent use: one engine owns it and calls it from its
// processing thread. Predictions run inside the call.
class RnntDecoder {
public:
    static constexpr std::int32_t blankId = ComponentDefaults::RnntDecoder::blankId;
    static constexpr std::int32_t eouId = 1024;
    // The most non-blank symbols emitted for one encoder frame.
    static constexpr std::int64_t maxSymbolsPerStep = 2;
    static constexpr std::int64_t hiddenSize = ComponentDefaults::RnntDecoder::hiddenSize;
    static constexpr std::int64_t layers = 1;

    // What the decoder found in one chunk.
    struct DecodeResult {
        // Emitted tokens in order, without blanks and the end-of-utterance
        // symbol.
        std::vector<std::int64_t> tokenIds;
        // Per token, the encoder frame that emitted it, counted from the
        // first frame of the chunk's encoder output.
        std::vector<std::int64_t> tokenFrames;
        // Whether the chunk ended with the end-of-utterance symbol.
        bool eouDetected = false;

        friend bool operator==(const DecodeResult&, const DecodeResult&) = default;
    };

    // The fused model, when given, is used instead of the other two.
    RnntDecoder(ml::MLModel decoderModel, ml::MLModel jointModel,
                std::optional<ml::MLModel> fusedModel = std::nullopt);

    // Zero LSTM states and the blank as last token; the models stay.
    void resetState();

    // Decodes one chunk: frames skipFrames ..< min(T, validOutLen) of an
    // encoder output [1, H, T] (read through its strides), at most two
    // tokens per frame, returning at once at the end-of-utterance symbol
    // (which changes no state). Frame indices are local to the output;
    // timeOffset does not change the result. Model failures pass through
    // unchanged, a missing output throws RnntDecoderError, and an encoder
    // output of rank below 3 (or one without elements) or a token output
    // without elements throws ASRError(processingFailed). Tokens emitted
    // before a failure keep their effect on the state. A negative skipFrames
    // starts at frame 0.
    DecodeResult decodeWithEOU(const ml::MLMultiArray& encoderOutput, std::int64_t timeOffset,
                               std::int64_t skipFrames, std::optional<std::int64_t> validOutLen);

    // The decoder state: the prediction network before it has consumed
    // lastToken().
    const ml::MLMultiArray& hState() const { return hState_; }
    const ml::MLMultiArray& cState() const { return cState_; }
    std::int32_t lastToken() const { return lastToken_; }

private:
    struct StepResult {
        std::int32_t token = 0;
        ml::MLMultiArray h;
        ml::MLMultiArray c;
    };

    StepResult runStep(const ml::MLMultiArray& encoderStep) const;
    StepResult runReferenceStep(const ml::MLMultiArray& encoderStep) const;
    StepResult runFusedStep(const ml::MLModel& fusedModel,
                            const ml::MLMultiArray& encoderStep) const;
    ml::MLMultiArray targetsInput() const;

    ml::MLModel decoderModel_;
    ml::MLModel jointModel_;
    std::optional<ml::MLModel> fusedModel_;
    ml::MLMultiArray hState_;
    ml::MLMultiArray cState_;
    std::int32_t lastToken_ = blankId;
};

} // namespace kestrune
