/*
 * Runs the joint network for one encoder frame, checks its outputs and turns them into a decision,
 * and copies decoder projections into the fixed layout of a prepared step. A joint step copies the
 * frame into the caller's buffer, runs the model and then reads the outputs. One path passes an
 * input provider and output backings, the other runs an already prepared prediction and refills
 * the caller's decision; both end in readDecision and so apply the same checks. The first path
 * rewrites the shared predictionOptions, so such calls on one object must not overlap.
 */
#include "TdtModelInference.h"

#include "Kestrune/ML/Memory/ANEMemoryUtils.h"
#include "Kestrune/ML/ShapeText.h"
#include "Kestrune/Shared/ASRConstants.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/Math/BlasLibrary.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

namespace kestrune {
namespace {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

constexpr std::int64_t hiddenSize = ASRConstants::decoderHiddenSize;
// Hidden values run along axis 1 here, which is why the destination stride is taken from that
// axis.
constexpr std::array<std::int64_t, 3> preparedStepShape{1, hiddenSize, 1};

// Guards the casts of strides to the int that BLAS takes; a larger value would be changed by the
// cast and address the wrong elements.
bool fitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

// The element type's numeric code in messages: its bit width, plus 0x10000
// for floating-point and 0x20000 for integer types.
int numericCode(MLMultiArrayDataType dataType) {
    // For example float32 gives 65536 + 32 = 65568 and int32 gives 131072 + 32 = 131104. The 0
    // after the switch is reached only by a value outside the listed types.
    switch (dataType) {
    case MLMultiArrayDataType::float32:
        return 0x10000 | 32;
    case MLMultiArrayDataType::float16:
        return 0x10000 | 16;
    case MLMultiArrayDataType::float64:
        return 0x10000 | 64;
    case MLMultiArrayDataType::int32:
        return 0x20000 | 32;
    }
    return 0;
}

// The key's multi-array, or nothing when there is none.
std::optional<MLMultiArray> arrayFor(const ml::MLFeatureProvider& provider, std::string_view key) {
    // The feature value is local to this function, so the array is returned by value rather than
    // as a pointer into it.
    const std::optional<ml::MLFeatureValue> value = provider.featureValue(key);
    if (!value || value->multiArrayValue() == nullptr) {
        return std::nullopt;
    }
    return *value->multiArrayValue();
}

// The pointer is valid only while the optional lives and keeps its value.
const MLMultiArray* pointerTo(const std::optional<MLMultiArray>& array) {
    return array ? &*array : nullptr;
}

// Checks presence only; readDecision checks the element count before anything is read.
const MLMultiArray& requiredScalar(const MLMultiArray* array, std::string_view key) {
    if (array == nullptr) {
        throw ASRError::processingFailed("Joint decision output missing " + std::string(key));
    }
    return *array;
}

// The first element, read as the array's own type.
template <typename T>
T firstElement(const MLMultiArray& array) {
    // The two common types are read directly, others through value(0). The result is then
    // converted, so a token id stored as float32 7.0 still reads as 7.
    if (array.dataType() == MLMultiArrayDataType::int32) {
        return static_cast<T>(*reinterpret_cast<const std::int32_t*>(array.dataPointer()));
    }
    if (array.dataType() == MLMultiArrayDataType::float32) {
        return static_cast<T>(*reinterpret_cast<const float*>(array.dataPointer()));
    }
    return static_cast<T>(array.value(0));
}

// Reads the array into `values`, reusing their storage; empties them when
// there is no array.
template <typename Element, typename Result>
void extractArrayInto(const MLMultiArray* array, std::string_view key,
                      MLMultiArrayDataType expected, const char* expectedName,
                      std::optional<std::vector<Result>>& values) {
    if (array == nullptr) {
        // A reused decision must not keep the list of an earlier run.
        values.reset();
        return;
    }
    // Unlike firstElement, no other type is converted here. The check precedes any change, so on a
    // throw the previous list is still in place.
    if (array->dataType() != expected) {
        throw ASRError::processingFailed(std::string("Expected ") + expectedName + " for " +
                                         std::string(key) + ", got " +
                                         std::to_string(numericCode(array->dataType())));
    }
    if (!values) {
        values.emplace();
    }
    // Read through the strides so a padded layout never reads past the data.
    values->clear();
    values->reserve(static_cast<std::size_t>(array->count()));
    for (std::int64_t index = 0; index < array->count(); ++index) {
        values->push_back(static_cast<Result>(static_cast<Element>(array->value(index))));
    }
}

void extractInt32ArrayInto(const MLMultiArray* array, std::string_view key,
                           std::optional<std::vector<int>>& values) {
    extractArrayInto<std::int32_t, int>(array, key, MLMultiArrayDataType::int32, "Int32", values);
}

void extractFloat32ArrayInto(const MLMultiArray* array, std::string_view key,
                             std::optional<std::vector<float>>& values) {
    extractArrayInto<float, float>(array, key, MLMultiArrayDataType::float32, "Float32", values);
}

// The joint network's outputs, each null when there is none.
struct JointOutputs {
    // These are borrowed pointers: whoever fills the struct must keep the arrays alive until
    // readDecision returns.
    const MLMultiArray* token;
    const MLMultiArray* probability;
    const MLMultiArray* duration;
    const MLMultiArray* topKIds;
    const MLMultiArray* topKLogits;
};

// Fills `decision` from the outputs, reusing its top-K lists' storage.
void readDecision(const JointOutputs& outputs, bool needsTopK, TdtJointDecision& decision) {
    const MLMultiArray& token = requiredScalar(outputs.token, "token_id");
    const MLMultiArray& probability = requiredScalar(outputs.probability, "token_prob");
    const MLMultiArray& duration = requiredScalar(outputs.duration, "duration");
    // Only the element count matters, not the rank: shapes {1} and {1, 1, 1} both pass, while {1,
    // 2} or an empty array throws. This also makes reading the first element valid.
    if (token.count() != 1 || probability.count() != 1 || duration.count() != 1) {
        throw ASRError::processingFailed("Joint decision returned unexpected tensor shapes");
    }
    decision.token = firstElement<int>(token);
    decision.probability = firstElement<float>(probability);
    decision.durationBin = firstElement<int>(duration);
    // Top-K outputs are dropped even if the model gave them, and their types and lengths are not
    // checked.
    if (!needsTopK) {
        decision.topKIds.reset();
        decision.topKLogits.reset();
        return;
    }
    extractInt32ArrayInto(outputs.topKIds, "top_k_ids", decision.topKIds);
    extractFloat32ArrayInto(outputs.topKLogits, "top_k_logits", decision.topKLogits);
    const std::optional<std::vector<int>>& ids = decision.topKIds;
    const std::optional<std::vector<float>>& logits = decision.topKLogits;
    // Both lists absent is accepted and leaves the decision without candidates. The scalars are
    // already stored by now, so a throw from the top-K checks leaves the decision partly updated.
    if (ids.has_value() != logits.has_value()) {
        throw ASRError::processingFailed(
            "Joint decision top-K outputs must be present as a pair (top_k_ids + top_k_logits)");
    }
    // Candidates are matched by position, so 64 ids with 63 logits would leave one id without a
    // logit.
    if (ids && ids->size() != logits->size()) {
        throw ASRError::processingFailed(
            "Joint decision top-K length mismatch: " + std::to_string(ids->size()) + " vs " +
            std::to_string(logits->size()));
    }
}

} // namespace

// Copies one decoder step from either {1, 1, hiddenSize} or {1, hiddenSize, 1} into the prepared
// {1, hiddenSize, 1} layout. The checks run before the copy, so a rejected projection leaves the
// destination's data unwritten.
MLMultiArray
TdtModelInference::normalizeDecoderProjection(const MLMultiArray& projection,
                                              const std::optional<MLMultiArray>& destination) {
    const std::vector<std::int64_t>& shape = projection.shape();
    if (shape.size() != 3) {
        throw ASRError::processingFailed("Invalid decoder projection rank: " +
                                         ShapeText::bracketed(shape));
    }
    if (shape[0] != 1) {
        throw ASRError::processingFailed("Unsupported decoder batch dimension: " +
                                         std::to_string(shape[0]));
    }
    if (projection.dataType() != MLMultiArrayDataType::float32) {
        throw ASRError::processingFailed("Unsupported decoder projection type: " +
                                         std::string(ml::toRawValue(projection.dataType())));
    }
    std::size_t hiddenAxis = 0;
    std::size_t timeAxis = 0;
    // The last axis is tried first, and the remaining one is taken as time. A shape of {1, 5,
    // hiddenSize} therefore gets this far with five time steps and is rejected by the next check.
    if (shape[2] == hiddenSize) {
        hiddenAxis = 2;
        timeAxis = 1;
    } else if (shape[1] == hiddenSize) {
        hiddenAxis = 1;
        timeAxis = 2;
    } else {
        throw ASRError::processingFailed("Decoder projection hidden size mismatch: " +
                                         ShapeText::bracketed(shape));
    }
    // Only one step is copied below, so a longer time axis would silently lose the rest.
    if (shape[timeAxis] != 1) {
        throw ASRError::processingFailed("Decoder projection time axis must be 1: " +
                                         ShapeText::bracketed(shape));
    }
    // Passing a destination avoids allocating a new array for the step.
    const MLMultiArray target =
        destination ? *destination
                    : ml::ANEMemoryUtils::createAlignedArray({1, hiddenSize, 1},
                                                             MLMultiArrayDataType::float32, true);
    // A caller's array is checked before it is written to, because the copy relies on its element
    // type and on room for hiddenSize values along axis 1.
    if (target.dataType() != MLMultiArrayDataType::float32 ||
        !std::ranges::equal(target.shape(), preparedStepShape)) {
        throw ASRError::processingFailed("Prepared decoder step shape mismatch: " +
                                         ShapeText::dimensions(target.shape()));
    }
    // The copy reads value k at k * sourceStride and writes it at k * destinationStride, so either
    // input layout and padded arrays work without a separate transpose.
    const std::int64_t sourceStride = projection.strides()[hiddenAxis];
    const std::int64_t destinationStride = target.strides()[1];
    if (!fitsInt32(destinationStride)) {
        throw ASRError::processingFailed("Decoder destination stride exceeds supported range");
    }
    if (!fitsInt32(sourceStride)) {
        throw ASRError::processingFailed("Decoder projection stride exceeds supported range");
    }
    BlasLibrary::shared().scopy(
        static_cast<int>(hiddenSize), reinterpret_cast<const float*>(projection.dataPointer()),
        static_cast<int>(sourceStride), reinterpret_cast<float*>(target.dataPointer()),
        static_cast<int>(destinationStride));
    return target;
}

// Binds the given arrays as output backings and leaves exactly the given names in the map. Entries
// are kept when the names are unchanged, so repeated runs only replace the arrays.
void TdtModelInference::setOutputBackings(
    std::initializer_list<std::pair<std::string_view, MLMultiArray>> backings) {
    auto& map = predictionOptions.outputBackings;
    // Equal size plus each name being found means the sets match. If the map holds one name that
    // is not among the new ones, it is cleared, since that stale backing would otherwise go along
    // with the next prediction.
    bool sameNames = map.size() == backings.size();
    for (const auto& backing : backings) {
        sameNames = sameNames && map.contains(backing.first);
    }
    if (!sameNames) {
        map.clear();
    }
    for (const auto& [name, array] : backings) {
        const auto entry = map.find(name);
        if (entry != map.end()) {
            entry->second = array;
        } else {
            map.emplace(std::string(name), array);
        }
    }
}

// The model's inputs come from inputProvider alone, so the provider has to expose the memory
// behind encoderDestPtr for the copied frame to reach the model.
TdtJointDecision TdtModelInference::runJointPrepared(
    const EncoderFrameView& encoderFrames, std::int64_t timeIndex,
    const MLMultiArray& /*preparedDecoderStep*/, const ml::MLModel& model,
    const MLMultiArray& /*encoderStep*/, float* encoderDestPtr, std::int64_t encoderDestStride,
    const ReusableJointInputProvider& inputProvider, const MLMultiArray& tokenIdBacking,
    const MLMultiArray& tokenProbBacking, const MLMultiArray& durationBacking, bool needsTopK) {
    // The frame must be in place before the prediction, or the model would see the one from the
    // previous step.
    encoderFrames.copyFrame(timeIndex, encoderDestPtr, encoderDestStride);
    // Only the three scalar outputs get backings; top-K lists are read from whatever the
    // prediction returns.
    setOutputBackings({{"token_id", tokenIdBacking},
                       {"token_prob", tokenProbBacking},
                       {"duration", durationBacking}});
    const ml::MLDictionaryFeatureProvider output =
        model.prediction(inputProvider, predictionOptions);
    return readJointDecision(output, needsTopK);
}

// Does the same step without touching predictionOptions and reuses the storage in `decision`. The
// prepared prediction must already be bound to the buffer that encoderDestPtr writes to.
void TdtModelInference::runJointPrepared(const EncoderFrameView& encoderFrames,
                                         std::int64_t timeIndex, float* encoderDestPtr,
                                         std::int64_t encoderDestStride,
                                         ml::MLPreparedPrediction& joint, bool needsTopK,
                                         TdtJointDecision& decision) {
    encoderFrames.copyFrame(timeIndex, encoderDestPtr, encoderDestStride);
    joint.run();
    readJointDecision(joint, needsTopK, decision);
}

TdtJointDecision TdtModelInference::readJointDecision(const ml::MLFeatureProvider& output,
                                                      bool needsTopK) {
    // These locals own the arrays that the pointers passed to readDecision refer to, so they have
    // to stay in scope until it returns.
    const std::optional<MLMultiArray> token = arrayFor(output, "token_id");
    const std::optional<MLMultiArray> probability = arrayFor(output, "token_prob");
    const std::optional<MLMultiArray> duration = arrayFor(output, "duration");
    const std::optional<MLMultiArray> topKIds = arrayFor(output, "top_k_ids");
    const std::optional<MLMultiArray> topKLogits = arrayFor(output, "top_k_logits");
    TdtJointDecision decision;
    readDecision({pointerTo(token), pointerTo(probability), pointerTo(duration), pointerTo(topKIds),
                  pointerTo(topKLogits)},
                 needsTopK, decision);
    return decision;
}

// Reads the outputs of the latest run through pointers, without the optional copies the other
// overload needs. An output that is absent must come back as null for the checks to work.
void TdtModelInference::readJointDecision(const ml::MLPreparedPrediction& output, bool needsTopK,
                                          TdtJointDecision& decision) {
    readDecision({output.output("token_id"), output.output("token_prob"), output.output("duration"),
                  output.output("top_k_ids"), output.output("top_k_logits")},
                 needsTopK, decision);
}

// An absent key gives an empty optional, whereas an array of another type throws; an array with no
// elements gives an empty list.
std::optional<std::vector<int>>
TdtModelInference::extractInt32Array(const ml::MLFeatureProvider& provider, std::string_view key) {
    const std::optional<MLMultiArray> array = arrayFor(provider, key);
    std::optional<std::vector<int>> values;
    extractInt32ArrayInto(pointerTo(array), key, values);
    return values;
}

// Follows the same rules for float32, so a float16 array throws instead of being widened.
std::optional<std::vector<float>>
TdtModelInference::extractFloat32Array(const ml::MLFeatureProvider& provider,
                                       std::string_view key) {
    const std::optional<MLMultiArray> array = arrayFor(provider, key);
    std::optional<std::vector<float>> values;
    extractFloat32ArrayInto(pointerTo(array), key, values);
    return values;
}

} // namespace kestrune
