/*
 * Moves key and value caches between snapshots and a model-held state, and drives that state
 * through the two model functions. A snapshot comes from fp16Snapshot(), which converts a stored
 * float voice, or from captureSnapshot(); reset() writes it into the state tensors and takes its
 * position. prefill() and generateFrame() then pass the same state and position_ to the model, so
 * caches and position must move together. The public operations on them hold one mutex, and the
 * private buffer helpers rely on their caller already holding it.
 */
#include "PocketTtsStateEngine.h"

#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/Memory/Float16.h"
#include "PocketTTSError.h"
#include "PocketTtsConstants.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

namespace kestrune {
namespace {

namespace Constants = PocketTtsConstants;
using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

// Layer indices count from 0, so layer 3 gives "k_cache3". The text has to match the state
// tensor's name, because withMultiArray() finds the tensor by it.
std::string keyName(int layer) {
    return "k_cache" + std::to_string(layer);
}

std::string valueName(int layer) {
    return "v_cache" + std::to_string(layer);
}

// A new float32 array of the shape holding the first values (at most as
// many as it has elements); the rest stay zero.
MLMultiArray floatArray(std::vector<std::int64_t> shape, std::span<const float> values) {
    MLMultiArray array(std::move(shape), MLMultiArrayDataType::float32);
    const std::size_t count = std::min(values.size(), static_cast<std::size_t>(array.count()));
    // An empty span may carry a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count > 0) {
        std::memcpy(array.dataPointer(), values.data(), count * sizeof(float));
    }
    return array;
}

MLMultiArray scalar(float value) {
    return floatArray({1}, std::span<const float>(&value, 1));
}

// The named output when it is a multi-array (a handle onto the result's
// array).
std::optional<MLMultiArray> multiArrayOutput(const ml::MLDictionaryFeatureProvider& outputs,
                                             std::string_view name) {
    // The value stays in a local because the pointer taken from it may point into it; the array
    // handle is copied out before the local ends. A missing output and one of another kind both
    // give nullopt.
    const std::optional<ml::MLFeatureValue> value = outputs.featureValue(name);
    const MLMultiArray* array = value ? value->multiArrayValue() : nullptr;
    return array != nullptr ? std::optional<MLMultiArray>(*array) : std::nullopt;
}

// Visits the elements of a four-dimensional strided tensor in row-major
// order, handing over each one's element offset.
template <typename Visit>
void walkFourDimensions(const std::vector<std::int64_t>& shape,
                        const std::vector<std::int64_t>& strides, Visit visit) {
    // Both vectors must have four entries, which validateBuffer() ensures for tensors that need
    // the walk. With shape {1, 2, 1, 3} and strides {8, 4, 4, 1} the offsets visited are 0, 1, 2,
    // 4, 5, 6; the padding element at 3 is skipped.
    for (std::int64_t a = 0; a < shape[0]; ++a) {
        for (std::int64_t b = 0; b < shape[1]; ++b) {
            for (std::int64_t c = 0; c < shape[2]; ++c) {
                const std::int64_t row = a * strides[0] + b * strides[1] + c * strides[2];
                for (std::int64_t d = 0; d < shape[3]; ++d) {
                    visit(row + d * strides[3]);
                }
            }
        }
    }
}

std::string processingText(const std::string& subject, std::int64_t value,
                           const std::string& relation, std::int64_t other) {
    return subject + std::to_string(value) + relation + std::to_string(other);
}

} // namespace

// The models are copied, not moved, into the delegated call: argument evaluation order is
// unspecified, so a move could empty them before makeState() runs.
PocketTtsStateEngine::PocketTtsStateEngine(PocketTtsStateModels models, int layers)
    : PocketTtsStateEngine(models, layers, models.generate.makeState()) {}

PocketTtsStateEngine::PocketTtsStateEngine(PocketTtsStateModels models, int layers,
                                           ml::MLState state)
    : models_(std::move(models)), layers_(layers), state_(std::move(state)) {}

// Waits for a running operation, so the caller sees the position between operations and not
// halfway through a prefill.
float PocketTtsStateEngine::position() const {
    const std::lock_guard lock(mutex_);
    return position_;
}

// Works from the last dimension, whose stride must be 1, and multiplies the sizes up: shape {2, 3,
// 4} needs strides {12, 4, 1}, while {16, 4, 1} fails at the first dimension. Dimensions of size 1
// follow the same rule, so an unusual stride there sends the data down the slower element walk.
bool PocketTtsStateEngine::isContiguous(const std::vector<std::int64_t>& shape,
                                        const std::vector<std::int64_t>& strides) {
    if (shape.size() != strides.size()) {
        return false;
    }
    std::int64_t expected = 1;
    for (std::size_t i = shape.size(); i-- > 0;) {
        if (strides[i] != expected) {
            return false;
        }
        expected *= shape[i];
    }
    return true;
}

void PocketTtsStateEngine::validateBuffer(const MLMultiArray& array, const std::string& name,
                                          std::int64_t expectedCount) {
    // The type is checked first because the callers reinterpret the tensor's memory as 16-bit
    // words.
    if (array.dataType() != MLMultiArrayDataType::float16) {
        throw StateError::unsupportedStateLayout(name);
    }
    // Equal counts keep both the block copy and the element walk within the two buffers.
    // readStateBuffer() passes the array's own count, so this test matters for writes.
    if (array.count() != expectedCount) {
        throw StateError::stateBufferMismatch(name, expectedCount, array.count());
    }
    // Only a four-dimensional tensor can be walked element by element.
    if (!isContiguous(array.shape(), array.strides()) && array.shape().size() != 4) {
        throw StateError::unsupportedStateLayout(name);
    }
}

void PocketTtsStateEngine::writeStateBuffer(std::span<const std::uint16_t> values,
                                            const std::string& name) {
    // Validation happens inside the callback, on the very array that is then written, so a
    // rejected tensor is left untouched. The half-precision bits are copied without conversion.
    state_.withMultiArray(name, [&](const MLMultiArray& array) {
        validateBuffer(array, name, static_cast<std::int64_t>(values.size()));
        auto* elements = reinterpret_cast<std::uint16_t*>(array.dataPointer());
        if (isContiguous(array.shape(), array.strides())) {
            std::memcpy(elements, values.data(), values.size() * sizeof(std::uint16_t));
            return;
        }
        // The walk is in row-major order, so k runs through the packed values while the offset
        // jumps over padding, which keeps its old content.
        std::size_t k = 0;
        walkFourDimensions(array.shape(), array.strides(),
                           [&](std::int64_t offset) { elements[offset] = values[k++]; });
    });
}

// The result is packed in row-major order whatever the tensor's strides, so a snapshot taken from
// one layout can be written into a state with another layout of equal element count.
std::vector<std::uint16_t> PocketTtsStateEngine::readStateBuffer(const std::string& name) const {
    return state_.withMultiArray(name, [&](const MLMultiArray& array) {
        validateBuffer(array, name, array.count());
        std::vector<std::uint16_t> values(static_cast<std::size_t>(array.count()), 0);
        const auto* elements = reinterpret_cast<const std::uint16_t*>(array.dataPointer());
        if (isContiguous(array.shape(), array.strides())) {
            std::memcpy(values.data(), elements, values.size() * sizeof(std::uint16_t));
            return values;
        }
        std::size_t k = 0;
        walkFourDimensions(array.shape(), array.strides(),
                           [&](std::int64_t offset) { values[k++] = elements[offset]; });
        return values;
    });
}

// Surplus layers are accepted, since reset() reads just the first layers_ entries. The message
// reports the smaller count: 6 key and 5 value buffers on a 6-layer engine give "5 != model layer
// count 6".
void PocketTtsStateEngine::requireLayers(std::size_t keyCount, std::size_t valueCount) const {
    const std::size_t layers = static_cast<std::size_t>(layers_);
    if (keyCount < layers || valueCount < layers) {
        throw PocketTTSError::processingFailed(
            processingText("voice snapshot layer count ",
                           static_cast<std::int64_t>(std::min(keyCount, valueCount)),
                           " != model layer count ", layers_));
    }
}

void PocketTtsStateEngine::reset(const Fp16Snapshot& snapshot) {
    const std::lock_guard lock(mutex_);
    requireLayers(snapshot.kBuffers.size(), snapshot.vBuffers.size());
    for (int layer = 0; layer < layers_; ++layer) {
        const auto index = static_cast<std::size_t>(layer);
        writeStateBuffer(snapshot.kBuffers[index], keyName(layer));
        writeStateBuffer(snapshot.vBuffers[index], valueName(layer));
    }
    // Reached after all tensors are written. If a write throws, position_ keeps its old value
    // although earlier layers already hold the snapshot's data.
    position_ = snapshot.position;
}

void PocketTtsStateEngine::resetToZero() {
    const std::lock_guard lock(mutex_);
    // One block serves all the tensors, as a zero bit pattern is 0.0 in half precision. Its size
    // means each tensor must hold exactly stateElementCount elements.
    const std::vector<std::uint16_t> zeros(stateElementCount, 0);
    for (int layer = 0; layer < layers_; ++layer) {
        writeStateBuffer(zeros, keyName(layer));
        writeStateBuffer(zeros, valueName(layer));
    }
    position_ = 0;
}

PocketTtsStateEngine::Fp16Snapshot PocketTtsStateEngine::captureSnapshot() const {
    // A single lock covers all the reads, so the caches and the position belong to the same
    // moment. Layers are appended in ascending order, the order in which reset() indexes them.
    const std::lock_guard lock(mutex_);
    Fp16Snapshot snapshot;
    for (int layer = 0; layer < layers_; ++layer) {
        snapshot.kBuffers.push_back(readStateBuffer(keyName(layer)));
        snapshot.vBuffers.push_back(readStateBuffer(valueName(layer)));
    }
    snapshot.position = position_;
    return snapshot;
}

void PocketTtsStateEngine::prefill(std::span<const float> flatConditioning,
                                   std::int64_t tokenCount) {
    const std::lock_guard lock(mutex_);
    constexpr std::int64_t batch = Constants::condPrefillMaxTokens;
    constexpr std::int64_t width = Constants::transformerDim;
    // With batches of 256, a count of 300 runs as 256 rows and then 44.
    for (std::int64_t start = 0; start < tokenCount; start += batch) {
        const std::int64_t n = std::min(tokenCount - start, batch);
        // Clamping keeps subspan() and first() in range when fewer rows arrive than promised. If
        // 300 are announced and 260 present, the second batch starts at row 256, takes 4 real rows
        // and leaves the other 40 zero.
        const auto offset =
            std::min(flatConditioning.size(), static_cast<std::size_t>(start * width));
        const std::span<const float> rows = flatConditioning.subspan(offset).first(
            std::min(flatConditioning.size() - offset, static_cast<std::size_t>(n * width)));
        // The tensor keeps the full batch length even for a short last batch; valid_len carries
        // the number of rows that count.
        const ml::MLDictionaryFeatureProvider input(
            {{"conditioning", ml::MLFeatureValue(floatArray({1, batch, width}, rows))},
             {"valid_len", ml::MLFeatureValue(scalar(static_cast<float>(n)))},
             {"position", ml::MLFeatureValue(scalar(position_))}});
        const ml::MLDictionaryFeatureProvider result = models_.prefill.prediction(input, state_);
        const std::optional<MLMultiArray> newPosition = multiArrayOutput(result, "new_position");
        // The position is updated inside the loop because the next batch sends it as input. If a
        // later batch throws, it stays at the end of the last completed one.
        if (newPosition && newPosition->count() >= 1) {
            position_ = static_cast<float>(newPosition->value(0));
        } else {
            position_ += static_cast<float>(n);
        }
    }
}

PocketTtsStateEngine::Frame PocketTtsStateEngine::generateFrame(std::span<const float> sequence,
                                                                std::span<const float> noise) {
    const std::lock_guard lock(mutex_);
    constexpr std::int64_t latentDim = Constants::latentDim;
    const ml::MLDictionaryFeatureProvider input(
        {{"sequence", ml::MLFeatureValue(floatArray({1, 1, latentDim}, sequence))},
         {"latent_init", ml::MLFeatureValue(floatArray({1, latentDim}, noise))},
         {"position", ml::MLFeatureValue(scalar(position_))}});
    const ml::MLDictionaryFeatureProvider result = models_.generate.prediction(input, state_);
    const std::optional<MLMultiArray> latent = multiArrayOutput(result, "latent_final");
    // readFloats() copies latentDim values without a check of its own, so a short output has to be
    // refused here.
    if (!latent || latent->count() < latentDim) {
        throw StateError::missingOutput("latent_final");
    }
    const std::optional<MLMultiArray> eos = multiArrayOutput(result, "is_eos");
    if (!eos || eos->count() < 1) {
        throw StateError::missingOutput("is_eos");
    }
    // Moves on after both outputs have been accepted: a frame generated at position 300 puts the
    // next one at 301.
    position_ += 1;
    return {readFloats(*latent, latentDim), static_cast<float>(eos->value(0))};
}

// The caller must ensure that the array has at least `count` elements. Packed float32 data is
// copied as a block; another type or stride is read element by element through value().
std::vector<float> PocketTtsStateEngine::readFloats(const MLMultiArray& array, std::int64_t count) {
    std::vector<float> values(static_cast<std::size_t>(count));
    const bool packedFloats = array.dataType() == MLMultiArrayDataType::float32 &&
                              isContiguous(array.shape(), array.strides());
    if (packedFloats) {
        std::memcpy(values.data(), array.dataPointer(), values.size() * sizeof(float));
        return values;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        values[static_cast<std::size_t>(i)] = static_cast<float>(array.value(i));
    }
    return values;
}

// The position comes from the first layer's offset, which stands for all layers, while cacheSeqLen
// serves to check sizes.
PocketTtsStateEngine::Fp16Snapshot
PocketTtsStateEngine::fp16Snapshot(const PocketTtsVoiceCacheSnapshot& snapshot, int layers) {
    constexpr std::int64_t capacity = Constants::kvCacheMaxLen;
    constexpr std::int64_t width = Constants::transformerDim;
    const auto storedLayers = static_cast<std::int64_t>(snapshot.layers.size());
    if (storedLayers != layers) {
        throw PocketTTSError::processingFailed(processingText(
            "voice snapshot layer count ", storedLayers, " != model layer count ", layers));
    }
    if (snapshot.cacheSeqLen > capacity) {
        throw PocketTTSError::processingFailed(processingText(
            "voice snapshot seqLen ", snapshot.cacheSeqLen, " exceeds capacity ", capacity));
    }
    // A layer stores all its keys and then all its values: 125 positions make 125 × 2 × 1,024 =
    // 256,000 floats, 128,000 in each half.
    const std::int64_t expected = snapshot.cacheSeqLen * 2 * width;
    Fp16Snapshot result;
    for (std::size_t layer = 0; layer < snapshot.layers.size(); ++layer) {
        const std::vector<float>& cache = snapshot.layers[layer].cache;
        // A negative cacheSeqLen is caught here as well, since no vector size equals a negative
        // count.
        if (static_cast<std::int64_t>(cache.size()) != expected) {
            throw PocketTTSError::processingFailed("voice snapshot layer " + std::to_string(layer) +
                                                   " has " + std::to_string(cache.size()) +
                                                   " floats, expected " + std::to_string(expected));
        }
        const std::size_t half = cache.size() / 2;
        // The buffers have full tensor size because writeStateBuffer() requires an exact count;
        // positions past cacheSeqLen stay zero. The capacity check above keeps each half within
        // these 524,288 elements, as std::transform does no bounds check.
        std::vector<std::uint16_t> keys(stateElementCount, 0);
        std::vector<std::uint16_t> values(stateElementCount, 0);
        std::transform(cache.begin(), cache.begin() + static_cast<std::ptrdiff_t>(half),
                       keys.begin(), ml::float16Bits);
        std::transform(cache.begin() + static_cast<std::ptrdiff_t>(half), cache.end(),
                       values.begin(), ml::float16Bits);
        result.kBuffers.push_back(std::move(keys));
        result.vBuffers.push_back(std::move(values));
    }
    // A snapshot without layers has no offset to take.
    result.position =
        snapshot.layers.empty() ? 0.0f : static_cast<float>(snapshot.layers.front().offset);
    return result;
}

} // namespace kestrune
