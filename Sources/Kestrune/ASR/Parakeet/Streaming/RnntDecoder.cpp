/*
 * Turns encoder frames into tokens by running the models once per candidate symbol. decodeWithEOU
 * copies a frame into a small input array, and runStep sends it with the last token and the LSTM
 * state through the fused model or the decoder and joint pair. A step only returns its token and
 * new state; the loop decides whether to store them. That state carries over to the next call
 * until resetState, so chunks of one stream must be decoded in order.
 */
#include "RnntDecoder.h"

#include "Kestrune/ML/Memory/Float16.h"
#include "Kestrune/ML/ShapeText.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "RnntDecoderError.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kestrune {
namespace {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

// Nothing is written here: the zero state relies on a new array starting out with zero elements.
MLMultiArray makeZeroState(std::int64_t layers, std::int64_t hiddenSize) {
    return MLMultiArray({layers, 1, hiddenSize}, MLMultiArrayDataType::float32);
}

// The element `offset` elements from the array's first one, as a float.
float elementAt(const MLMultiArray& array, std::int64_t offset) {
    // The offset counts elements, so it is scaled by the element size to reach the byte address.
    const std::byte* address =
        array.dataPointer() + offset * static_cast<std::int64_t>(ml::byteSize(array.dataType()));
    switch (array.dataType()) {
    case MLMultiArrayDataType::float32: {
        float value = 0;
        // memcpy reads the value without asking for an aligned address or breaking the aliasing
        // rules.
        std::memcpy(&value, address, sizeof value);
        return value;
    }
    case MLMultiArrayDataType::float16: {
        std::uint16_t bits = 0;
        std::memcpy(&bits, address, sizeof bits);
        return ml::float16Value(bits);
    }
    case MLMultiArrayDataType::int32: {
        std::int32_t value = 0;
        std::memcpy(&value, address, sizeof value);
        return static_cast<float>(value);
    }
    case MLMultiArrayDataType::float64: {
        double value = 0;
        std::memcpy(&value, address, sizeof value);
        return static_cast<float>(value);
    }
    }
    return 0;
}

// A new Float32 [1, H, 1] array holding, for i in 0 ..< H, the element at
// step × stride2 + i × stride1 of a rank-3-or-more array.
MLMultiArray copyTimeStep(const MLMultiArray& source, std::int64_t step, MLMultiArray target) {
    // For shape [1, 4, 3] with strides [12, 3, 1], step 2 gives base 2 and reads offsets 2, 5, 8
    // and 11. The caller must keep the step inside dimension 2, and the target must be float32
    // with room for H elements.
    const std::int64_t hidden = source.shape()[1];
    const std::int64_t hiddenStride = source.strides()[1];
    const std::int64_t base = step * source.strides()[2];
    auto* destination = reinterpret_cast<float*>(target.dataPointer());
    const std::int64_t destinationStride = target.strides()[1];
    if (source.dataType() == MLMultiArrayDataType::float32) {
        const auto* values = reinterpret_cast<const float*>(source.dataPointer());
        for (std::int64_t i = 0; i < hidden; ++i) {
            destination[i * destinationStride] = values[base + i * hiddenStride];
        }
    } else {
        for (std::int64_t i = 0; i < hidden; ++i) {
            destination[i * destinationStride] = elementAt(source, base + i * hiddenStride);
        }
    }
    return target;
}

MLMultiArray newStepArray(std::int64_t hidden) {
    return MLMultiArray({1, hidden, 1}, MLMultiArrayDataType::float32);
}

// The returned reference points into the value kept in `holder`, so the caller's holder must
// outlive every use of it. An absent output and one that is not a multi-array throw the same
// error.
const MLMultiArray& requiredOutput(const ml::MLFeatureProvider& output, const char* name,
                                   std::optional<ml::MLFeatureValue>& holder) {
    holder = output.featureValue(name);
    const MLMultiArray* array = holder ? holder->multiArrayValue() : nullptr;
    if (array == nullptr) {
        throw RnntDecoderError::missingOutput(name);
    }
    return *array;
}

// The chosen symbol: the first element of "token_id" as a 32-bit integer.
std::int32_t tokenOf(const ml::MLFeatureProvider& output) {
    std::optional<ml::MLFeatureValue> holder;
    const MLMultiArray& token = requiredOutput(output, "token_id", holder);
    if (token.count() == 0) {
        throw ASRError::processingFailed("RNNT decoder output token_id holds no elements");
    }
    const double value = token.value(0);
    // NaN would pass through the clamp, and casting it to an integer is undefined, so it is mapped
    // to 0 first.
    if (std::isnan(value)) {
        return 0;
    }
    // Clamping comes before the cast for the same reason: a value of 3e9 becomes 2147483647. A
    // fraction is cut off toward zero.
    return static_cast<std::int32_t>(
        std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                   static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

// The prediction network's output for the joint network: its last time step
// when it holds several, else the output as it is.
MLMultiArray decoderStepFrom(const MLMultiArray& decoderOutput) {
    const std::vector<std::int64_t>& shape = decoderOutput.shape();
    // An array of another rank, with a single step or with an empty batch goes on unchanged. A [1,
    // 640, 3] output has step 2 copied into a [1, 640, 1] array.
    if (shape.size() != 3 || shape[2] < 2 || shape[0] < 1) {
        return decoderOutput;
    }
    return copyTimeStep(decoderOutput, shape[2] - 1, newStepArray(shape[1]));
}

} // namespace

RnntDecoder::RnntDecoder(ml::MLModel decoderModel, ml::MLModel jointModel,
                         std::optional<ml::MLModel> fusedModel)
    : decoderModel_(std::move(decoderModel))
    , jointModel_(std::move(jointModel))
    , fusedModel_(std::move(fusedModel))
    , hState_(makeZeroState(layers, hiddenSize))
    , cState_(makeZeroState(layers, hiddenSize)) {}

// Call this between unrelated streams; otherwise the next one is decoded as a continuation of the
// last.
void RnntDecoder::resetState() {
    hState_ = makeZeroState(layers, hiddenSize);
    cState_ = makeZeroState(layers, hiddenSize);
    lastToken_ = blankId;
}

RnntDecoder::DecodeResult RnntDecoder::decodeWithEOU(const MLMultiArray& encoderOutput,
                                                     std::int64_t /*timeOffset*/,
                                                     std::int64_t skipFrames,
                                                     std::optional<std::int64_t> validOutLen) {
    const std::vector<std::int64_t>& shape = encoderOutput.shape();
    if (shape.size() < 3) {
        throw ASRError::processingFailed("RNNT decoder needs an encoder output of rank 3, got " +
                                         ShapeText::bracketed(shape));
    }
    const std::int64_t frames = shape[2];
    const std::int64_t hidden = shape[1];
    // With T = 5, validOutLen = 4 and skipFrames = 1, frames 1, 2 and 3 are decoded. A validOutLen
    // above T is cut to T, and one of zero or less leaves no frames, which returns an empty result
    // without running a model.
    const std::int64_t endFrame = validOutLen ? std::min(frames, *validOutLen) : frames;
    const std::int64_t firstFrame = std::max<std::int64_t>(skipFrames, 0);
    DecodeResult result;
    if (endFrame <= firstFrame) {
        return result;
    }
    // Copying a frame reads from index 0 of dimension 0, which an array without elements does not
    // have. With H = 0 there is nothing to copy.
    if (encoderOutput.count() == 0 && hidden > 0) {
        throw ASRError::processingFailed("RNNT decoder got an encoder output without elements: " +
                                         ShapeText::bracketed(shape));
    }

    // One input array serves every frame: each prediction has finished with
    // it before the next frame is copied in.
    const MLMultiArray encoderStep = newStepArray(hidden);
    for (std::int64_t frame = firstFrame; frame < endFrame; ++frame) {
        // The array goes in by value and the returned one is dropped, so this relies on copies of
        // an MLMultiArray sharing their elements. A deep copy would leave encoderStep unfilled.
        copyTimeStep(encoderOutput, frame, encoderStep);
        // A frame ends at a blank or after maxSymbolsPerStep tokens, so a model that never answers
        // blank cannot hold the loop on one frame.
        for (std::int64_t emitted = 0; emitted < maxSymbolsPerStep;) {
            StepResult step = runStep(encoderStep);
            // Tested before anything is stored, so the symbol reaches neither the token list nor
            // lastToken_.
            if (step.token == eouId) {
                result.eouDetected = true;
                return result;
            }
            if (step.token == blankId) {
                // The step's new h and c are dropped: the prediction network has not moved on, and
                // the next frame is tried with the same token and state.
                break;
            }
            result.tokenIds.push_back(step.token);
            result.tokenFrames.push_back(frame);
            // Token and state must change together. The new h and c already include the previous
            // token, and the next step feeds this one in on top of them. If a later prediction
            // throws, the members still match the last emitted token.
            lastToken_ = step.token;
            hState_ = std::move(step.h);
            cState_ = std::move(step.c);
            ++emitted;
        }
    }
    return result;
}

RnntDecoder::StepResult RnntDecoder::runStep(const MLMultiArray& encoderStep) const {
    if (fusedModel_) {
        return runFusedStep(*fusedModel_, encoderStep);
    }
    return runReferenceStep(encoderStep);
}

// Builds a new [1, 1] array for each step, holding the token the prediction network is to consume
// next.
MLMultiArray RnntDecoder::targetsInput() const {
    MLMultiArray targets({1, 1}, MLMultiArrayDataType::int32);
    targets.setValue(0, lastToken_);
    return targets;
}

// The decoder model consumes the last token and state first, because the joint model needs its
// output alongside the encoder frame. The new state comes from the decoder's outputs, the token
// from the joint's.
RnntDecoder::StepResult RnntDecoder::runReferenceStep(const MLMultiArray& encoderStep) const {
    MLMultiArray targetLength({1}, MLMultiArrayDataType::int32);
    targetLength.setValue(0, 1);
    const ml::MLDictionaryFeatureProvider decoderInput({
        {"targets", ml::MLFeatureValue(targetsInput())},
        {"target_length", ml::MLFeatureValue(targetLength)},
        {"h_in", ml::MLFeatureValue(hState_)},
        {"c_in", ml::MLFeatureValue(cState_)},
    });
    const ml::MLDictionaryFeatureProvider decoderOutput = decoderModel_.prediction(decoderInput);
    std::optional<ml::MLFeatureValue> decoderHolder;
    const MLMultiArray& decoder = requiredOutput(decoderOutput, "decoder", decoderHolder);

    const ml::MLDictionaryFeatureProvider jointInput({
        {"encoder_step", ml::MLFeatureValue(encoderStep)},
        {"decoder_step", ml::MLFeatureValue(decoderStepFrom(decoder))},
    });
    const ml::MLDictionaryFeatureProvider jointOutput = jointModel_.prediction(jointInput);
    const std::int32_t token = tokenOf(jointOutput);

    std::optional<ml::MLFeatureValue> hHolder;
    std::optional<ml::MLFeatureValue> cHolder;
    const MLMultiArray& h = requiredOutput(decoderOutput, "h_out", hHolder);
    const MLMultiArray& c = requiredOutput(decoderOutput, "c_out", cHolder);
    // The result gets its own h and c objects, since the references end with the holders.
    return {token, h, c};
}

// One prediction takes the inputs of both networks, without target_length, and returns token and
// state together. It reads the same output names as the two-model path, so the decoding loop need
// not know which one ran.
RnntDecoder::StepResult RnntDecoder::runFusedStep(const ml::MLModel& fusedModel,
                                                  const MLMultiArray& encoderStep) const {
    const ml::MLDictionaryFeatureProvider input({
        {"targets", ml::MLFeatureValue(targetsInput())},
        {"h_in", ml::MLFeatureValue(hState_)},
        {"c_in", ml::MLFeatureValue(cState_)},
        {"encoder_step", ml::MLFeatureValue(encoderStep)},
    });
    const ml::MLDictionaryFeatureProvider output = fusedModel.prediction(input);
    const std::int32_t token = tokenOf(output);
    std::optional<ml::MLFeatureValue> hHolder;
    std::optional<ml::MLFeatureValue> cHolder;
    const MLMultiArray& h = requiredOutput(output, "h_out", hHolder);
    const MLMultiArray& c = requiredOutput(output, "c_out", cHolder);
    return {token, h, c};
}

} // namespace kestrune
