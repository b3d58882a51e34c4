#pragma once

#include "FrameMatrix.h"

#include <cstdint>
#include <vector>

namespace kestrune {

// The segmentation of a whole recording, window by window.
struct SegmentationOutput {
    // Per window, per frame, the log-probabilities of the powerset classes.
    std::vector<FrameMatrix> logProbs;
    // Per window, per frame, the activity weight of each local speaker.
    std::vector<FrameMatrix> speakerWeights;
    std::int64_t numChunks = 0;
    // Frames per window.
    std::int64_t numFrames = 0;
    // Local speaker slots per window.
    std::int64_t numSpeakers = 0;
    // Seconds: the start of each window in the recording.
    std::vector<double> chunkOffsets;
    // Seconds per frame.
    double frameDuration = 0;

    friend bool operator==(const SegmentationOutput&, const SegmentationOutput&) = default;
};

} // namespace kestrune
