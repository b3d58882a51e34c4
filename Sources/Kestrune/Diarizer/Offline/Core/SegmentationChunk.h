#pragma once

#include "FrameMatrix.h"

#include <cstdint>

namespace kestrune {

// One window of the segmentation, as it is decoded.
struct SegmentationChunk {
    // Window number from 0 across the recording.
    std::int64_t chunkIndex = 0;
    // Seconds: the window's start in the recording.
    double chunkOffsetSeconds = 0;
    // Seconds per frame.
    double frameDuration = 0;
    // Per frame, per class.
    FrameMatrix logProbs;
    // Per frame, per local speaker.
    FrameMatrix speakerWeights;

    friend bool operator==(const SegmentationChunk&, const SegmentationChunk&) = default;
};

} // namespace kestrune
