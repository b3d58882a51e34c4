#include "NemotronChunkArrays.h"

#include "Kestrune/ML/Memory/StridedLayout.h"
#include "Kestrune/Shared/Errors/ASRError.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace kestrune::NemotronChunkArrays {
namespace {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

constexpr const char* melFailure = "Preprocessor failed to produce mel output";
constexpr const char* encoderFailure = "Encoder failed to produce output";
constexpr const char* decoderFailure = "Decoder failed";
constexpr const char* frameOutside = "Encoder frame outside the encoder output";
constexpr const char* destinationTooSmall = "Step buffer too small for the encoder frame";

// Reads element [0, row, column] of a rank-3 array through its strides.
class Rank3Reader {
public:
    explicit Rank3Reader(const MLMultiArray& array)
        : array_(array)
        , rowStride_(array.strides()[1])
        , columnStride_(array.strides()[2])
        , columns_(array.shape()[2]) {}

    float operator()(std::int64_t row, std::int64_t column) const {
        if (array_.dataType() == MLMultiArrayDataType::float32) {
            const auto* first = reinterpret_cast<const float*>(array_.dataPointer());
            return first[row * rowStride_ + column * columnStride_];
        }
        return static_cast<float>(array_.value(row * columns_ + column));
    }

private:
    const MLMultiArray& array_;
    std::int64_t rowStride_;
    std::int64_t columnStride_;
    std::int64_t columns_;
};

bool isRank3(const MLMultiArray& array) {
    return array.shape().size() == 3;
}

void requireMel(const MLMultiArray& mel, const MelWindowGeometry& geometry) {
    if (!isRank3(mel) || mel.shape()[0] < 1 || mel.shape()[1] < geometry.melFeatures) {
        throw ASRError::processingFailed(melFailure);
    }
}

float* floatsOf(const MLMultiArray& array) {
    return reinterpret_cast<float*>(array.dataPointer());
}

// Where one step's elements lie in a source: `offset` and `step` in
// elements of its storage, `first` and `stride` as linear indices.
struct StepRun {
    std::int64_t offset = 0;
    std::int64_t step = 0;
    std::int64_t first = 0;
    std::int64_t stride = 0;
    std::int64_t count = 0;
};

// Copies one step of `source` into `destination` from index 0 on.
void copyStep(const MLMultiArray& destination, const MLMultiArray& source, const StepRun& run) {
    if (destination.dataType() != MLMultiArrayDataType::float32 ||
        destination.count() < run.count ||
        destination.byteCount() < static_cast<std::size_t>(run.count) * sizeof(float)) {
        throw ASRError::processingFailed(destinationTooSmall);
    }
    float* target = floatsOf(destination);
    if (source.dataType() == MLMultiArrayDataType::float32) {
        const float* first = floatsOf(source) + run.offset;
        for (std::int64_t index = 0; index < run.count; ++index) {
            target[index] = first[index * run.step];
        }
        return;
    }
    for (std::int64_t index = 0; index < run.count; ++index) {
        target[index] = static_cast<float>(source.value(run.first + index * run.stride));
    }
}

void requireFrame(const MLMultiArray& source, std::size_t frameAxis, std::int64_t timeIndex) {
    if (!isRank3(source) || source.shape()[0] < 1) {
        throw ASRError::processingFailed(encoderFailure);
    }
    if (timeIndex < 0 || timeIndex >= source.shape()[frameAxis]) {
        throw ASRError::processingFailed(frameOutside);
    }
}

// Four floats, and four indices, handled by vector instructions.
using FloatLanes = float __attribute__((vector_size(16)));
using IndexLanes = std::int32_t __attribute__((vector_size(16)));
constexpr std::int64_t laneCount = sizeof(FloatLanes) / sizeof(float);

// The index of the first largest of `count` (at least one) values, in one
// pass four lanes at a time: each lane keeps its first largest value and
// where it was, and the lanes are then merged. std::max_element re-reads
// its best element at every step, which takes several times as long over a
// vocabulary. As with a plain scan, a NaN is never taken over a number, and
// a NaN first value wins.
std::int64_t firstMaximum(const float* values, std::int64_t count) {
    std::int64_t best = 0;
    std::int64_t index = 0;
    if (count >= laneCount && count <= std::numeric_limits<std::int32_t>::max()) {
        FloatLanes lanes;
        std::memcpy(&lanes, values, sizeof lanes);
        IndexLanes where{0, 1, 2, 3};
        IndexLanes current = where;
        for (index = laneCount; index + laneCount <= count; index += laneCount) {
            FloatLanes next;
            std::memcpy(&next, values + index, sizeof next);
            current += static_cast<std::int32_t>(laneCount);
            const IndexLanes larger = lanes < next;
            lanes = larger ? next : lanes;
            where = larger ? current : where;
        }
        best = where[0];
        for (std::int64_t lane = 1; lane < laneCount; ++lane) {
            const float value = lanes[lane];
            const float bestValue = values[best];
            if (bestValue < value || (value == bestValue && where[lane] < best)) {
                best = where[lane];
            }
        }
        // A NaN first value stays the answer, as in a plain scan.
        if (values[0] != values[0]) {
            return 0;
        }
    }
    for (; index < count; ++index) {
        if (values[best] < values[index]) {
            best = index;
        }
    }
    return best;
}

} // namespace

MLMultiArray createAudioArray(std::span<const float> samples) {
    MLMultiArray audio({1, static_cast<std::int64_t>(samples.size())},
                       MLMultiArrayDataType::float32);
    std::copy(samples.begin(), samples.end(), floatsOf(audio));
    return audio;
}

MLMultiArray prependMelCache(const MLMultiArray& mel, const std::optional<MLMultiArray>& melCache,
                             const MelWindowGeometry& geometry) {
    requireMel(mel, geometry);
    const std::int64_t features = geometry.melFeatures;
    const std::int64_t width = geometry.totalMelFrames;
    MLMultiArray window({1, features, width}, MLMultiArrayDataType::float32);
    window.reset(0);
    float* target = floatsOf(window);
    if (melCache && isRank3(*melCache) && melCache->shape()[0] >= 1) {
        const Rank3Reader cache(*melCache);
        const std::int64_t rows = std::min(features, melCache->shape()[1]);
        const std::int64_t frames = std::min(width, melCache->shape()[2]);
        for (std::int64_t f = 0; f < rows; ++f) {
            for (std::int64_t t = 0; t < frames; ++t) {
                target[f * width + t] = cache(f, t);
            }
        }
    }
    const Rank3Reader source(mel);
    const std::int64_t offset = std::clamp<std::int64_t>(geometry.preEncodeCache, 0, width);
    const std::int64_t frames = std::min(width - offset, mel.shape()[2]);
    for (std::int64_t f = 0; f < features; ++f) {
        for (std::int64_t t = 0; t < frames; ++t) {
            target[f * width + offset + t] = source(f, t);
        }
    }
    return window;
}

MLMultiArray extractMelCache(const MLMultiArray& mel, const MelWindowGeometry& geometry) {
    requireMel(mel, geometry);
    const std::int64_t frames = mel.shape()[2];
    const std::int64_t kept = std::clamp<std::int64_t>(geometry.preEncodeCache, 0, frames);
    MLMultiArray cache({1, geometry.melFeatures, kept}, MLMultiArrayDataType::float32);
    float* target = floatsOf(cache);
    const Rank3Reader source(mel);
    for (std::int64_t f = 0; f < geometry.melFeatures; ++f) {
        for (std::int64_t t = 0; t < kept; ++t) {
            target[f * kept + t] = source(f, frames - kept + t);
        }
    }
    return cache;
}

MLMultiArray extractEncoderStep(const MLMultiArray& encoded, std::int64_t timeIndex) {
    if (!isRank3(encoded) || encoded.shape()[0] < 1) {
        throw ASRError::processingFailed(encoderFailure);
    }
    if (timeIndex < 0 || timeIndex >= encoded.shape()[2]) {
        throw std::out_of_range(frameOutside);
    }
    MLMultiArray step({1, encoded.shape()[1], 1}, MLMultiArrayDataType::float32);
    fillEncoderStep(step, encoded, timeIndex);
    return step;
}

void fillEncoderStep(const MLMultiArray& destination, const MLMultiArray& encoded,
                     std::int64_t timeIndex) {
    requireFrame(encoded, 2, timeIndex);
    const std::vector<std::int64_t>& strides = encoded.strides();
    const std::vector<std::int64_t>& shape = encoded.shape();
    copyStep(destination, encoded,
             {timeIndex * strides[2], strides[1], timeIndex, shape[2], shape[1]});
}

void fillEncoderProjStep(const MLMultiArray& destination, const MLMultiArray& projection,
                         std::int64_t timeIndex) {
    requireFrame(projection, 1, timeIndex);
    const std::vector<std::int64_t>& strides = projection.strides();
    const std::vector<std::int64_t>& shape = projection.shape();
    copyStep(destination, projection,
             {timeIndex * strides[1], strides[2], timeIndex * shape[2], 1, shape[2]});
}

MLMultiArray extractEncoderProjStep(const MLMultiArray& projection, std::int64_t timeIndex) {
    requireFrame(projection, 1, timeIndex);
    MLMultiArray step({1, 1, projection.shape()[2]}, MLMultiArrayDataType::float32);
    fillEncoderProjStep(step, projection, timeIndex);
    return step;
}

MLMultiArray sliceDecoderOutput(const MLMultiArray& decoderOutput) {
    if (!isRank3(decoderOutput) || decoderOutput.shape()[0] < 1 || decoderOutput.shape()[2] < 1) {
        throw ASRError::processingFailed(decoderFailure);
    }
    const std::int64_t width = decoderOutput.shape()[1];
    MLMultiArray slice({1, width, 1}, MLMultiArrayDataType::float32);
    float* target = floatsOf(slice);
    const Rank3Reader source(decoderOutput);
    for (std::int64_t h = 0; h < width; ++h) {
        target[h] = source(h, 0);
    }
    return slice;
}

std::int64_t argMax(const MLMultiArray& logits, const char* failureMessage) {
    const std::int64_t count = logits.count();
    if (count <= 0) {
        throw ASRError::processingFailed(failureMessage);
    }
    if (logits.dataType() == MLMultiArrayDataType::float32 &&
        ml::isRowMajorContiguous(logits.shape(), logits.strides())) {
        const float* first = floatsOf(logits);
        return std::max_element(first, first + count) - first;
    }
    std::int64_t best = 0;
    double bestValue = logits.value(0);
    for (std::int64_t index = 1; index < count; ++index) {
        const double value = logits.value(index);
        if (value > bestValue) {
            best = index;
            bestValue = value;
        }
    }
    return best;
}

std::int64_t findMaxIndex(const MLMultiArray& logits, const char* failureMessage) {
    const std::int64_t count = logits.count();
    const std::optional<std::int64_t> reach = ml::stridedReach(logits.shape(), logits.strides());
    if (logits.dataType() != MLMultiArrayDataType::float32 || count <= 0 || reach != count ||
        logits.byteCount() < static_cast<std::size_t>(count) * sizeof(float)) {
        throw ASRError::processingFailed(failureMessage);
    }
    return firstMaximum(floatsOf(logits), count);
}

} // namespace kestrune::NemotronChunkArrays
