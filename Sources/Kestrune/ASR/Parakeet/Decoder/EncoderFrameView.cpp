/*
 * Works out which axis of the encoder output is time and which is hidden, then copies single
 * frames out by stride. The constructor does all the shape and type checks and stores the strides,
 * frame count and base pointer; copyFrame relies on them and checks only the index and the limits
 * of the BLAS call.
 */
#include "EncoderFrameView.h"

#include "Kestrune/ML/ShapeText.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/Math/BlasLibrary.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace kestrune {
namespace {

// scopy takes its count and strides as int, so wider values are refused before the casts in
// copyFrame could change them.
bool fitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

EncoderFrameView::EncoderFrameView(ml::MLMultiArray encoderOutput, std::int64_t validLength,
                                   std::int64_t expectedHiddenSize)
    : array(std::move(encoderOutput)) {
    // Read from the member, because the parameter has been moved from by now.
    const std::vector<std::int64_t>& shape = array.shape();
    if (shape.size() != 3) {
        throw ASRError::processingFailed("Invalid encoder output shape: " +
                                         ShapeText::bracketed(shape));
    }
    if (shape[0] != 1) {
        throw ASRError::processingFailed("Unsupported batch dimension: " +
                                         std::to_string(shape[0]));
    }
    // With an expected size of 1024, [1, 1024, 188] has its frames on axis 2 and [1, 188, 1024] on
    // axis 1.
    if (shape[1] == expectedHiddenSize) {
        hiddenAxis = 1;
        timeAxis = 2;
    } else if (shape[2] == expectedHiddenSize) {
        hiddenAxis = 2;
        timeAxis = 1;
    } else {
        throw ASRError::processingFailed(
            "Encoder hidden size mismatch: " + ShapeText::bracketed(shape) + ", expected " +
            std::to_string(expectedHiddenSize));
    }
    timeStride = array.strides()[static_cast<std::size_t>(timeAxis)];
    hiddenStride = array.strides()[static_cast<std::size_t>(hiddenAxis)];
    // An output of 188 frames with a valid length of 150 gives 150 usable frames; a zero or
    // negative valid length fails the check below.
    count = std::min(shape[static_cast<std::size_t>(timeAxis)], validLength);
    if (count < 1) {
        throw ASRError::processingFailed("Encoder output has no frames");
    }
    // Must come before the cast below, which reads the raw bytes as float.
    if (array.dataType() != ml::MLMultiArrayDataType::float32) {
        throw ASRError::processingFailed("Unsupported encoder output type: " +
                                         std::string(ml::toRawValue(array.dataType())));
    }
    // Multi-arrays never have negative strides, so frame 0 is at the base.
    timeBaseOffset = 0;
    basePointer = reinterpret_cast<const float*>(array.dataPointer());
    hiddenSize = expectedHiddenSize;
}

void EncoderFrameView::copyFrame(std::int64_t index, float* destination,
                                 std::int64_t destinationStride) const {
    if (index < 0 || index >= count) {
        throw ASRError::processingFailed("Encoder frame index out of range: " +
                                         std::to_string(index));
    }
    // Counted in elements, not bytes. In a dense [1, hidden, time] array the time stride is 1, so
    // frame 3 starts at element 3 and its values lie hiddenStride apart.
    const std::int64_t offset = index * timeStride + timeBaseOffset;
    if (hiddenStride == 0) {
        throw ASRError::processingFailed("Invalid hidden stride: 0");
    }
    if (!fitsInt32(hiddenSize)) {
        throw ASRError::processingFailed("Hidden size exceeds supported range");
    }
    if (!fitsInt32(hiddenStride)) {
        throw ASRError::processingFailed("Hidden stride exceeds supported range");
    }
    if (!fitsInt32(destinationStride)) {
        throw ASRError::processingFailed("Destination stride exceeds supported range");
    }
    const float* source = basePointer + offset;
    // Contiguous on both sides, so one block copy does. memmove allows the ranges to overlap, and
    // nothing is copied when they are the same.
    if (hiddenStride == 1 && destinationStride == 1) {
        if (source != destination) {
            std::memmove(destination, source, static_cast<std::size_t>(hiddenSize) * sizeof(float));
        }
        return;
    }
    BlasLibrary::shared().scopy(static_cast<int>(hiddenSize), source,
                                static_cast<int>(hiddenStride), destination,
                                static_cast<int>(destinationStride));
}

} // namespace kestrune
