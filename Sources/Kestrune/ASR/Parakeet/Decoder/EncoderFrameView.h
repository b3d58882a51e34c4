#pragma once

#include "Kestrune/ML/MLMultiArray.h"

#include <cstdint>

namespace kestrune {

// A checked view over the encoder's output, [1, hidden, time] or
// [1, time, hidden], that copies one frame at a time into a model input
// without copying the whole output. It holds the array, so the pointer
// stays valid while the view lives.
struct EncoderFrameView {
    // Values per frame.
    std::int64_t hiddenSize = 0;
    // Usable frames: the smaller of the time extent and the valid length.
    std::int64_t count = 0;
    ml::MLMultiArray array;
    std::int64_t timeAxis = 0;
    std::int64_t hiddenAxis = 0;
    // Element strides between frames and between the values of one frame.
    std::int64_t timeStride = 0;
    std::int64_t hiddenStride = 0;
    // Element offset of frame 0 from basePointer.
    std::int64_t timeBaseOffset = 0;
    const float* basePointer = nullptr;

    // Throws ASRError(processingFailed) for an array that is not rank 3 with
    // batch 1, has no axis of the expected hidden size, is not float32, or
    // leaves no usable frame. When both axes match, axis 1 is the hidden one.
    EncoderFrameView(ml::MLMultiArray encoderOutput, std::int64_t validLength,
                     std::int64_t expectedHiddenSize);

    // Copies the frame's hiddenSize values to `destination`, one every
    // `destinationStride` elements. Throws ASRError(processingFailed) for an
    // index outside 0 ..< count and for strides the copy cannot take.
    void copyFrame(std::int64_t index, float* destination, std::int64_t destinationStride) const;
};

} // namespace kestrune
