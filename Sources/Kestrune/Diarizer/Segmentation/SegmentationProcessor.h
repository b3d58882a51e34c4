#pragma once

#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/Memory/ANEMemoryOptimizer.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "PowersetConversion.h"

#include <cstdint>
#include <memory>
#include <span>

namespace kestrune {

// Runs the powerset segmentation model on one window of 16 kHz audio and
// turns its per-frame class scores into the activity of three local
// speakers. Copies share the memory optimizer.
class SegmentationProcessor {
public:
    // Activity [batch][frame][speaker] (one batch: the model's first) and
    // the model's raw outputs.
    struct Result {
        PowersetConversion::Scores segments;
        ml::MLDictionaryFeatureProvider featureProvider;
    };

    SegmentationProcessor();

    // Feeds the model "audio" [1, 1, chunkSize] holding the chunk's first
    // samples, zero-padded, and reads its "segments" [batch, frames,
    // classes]. Throws DiarizerError: processingFailed when "segments" is
    // missing, is not three-dimensional, has no batch or no frames, or has
    // more than seven classes; memoryAllocationFailed when the input cannot
    // be made. Prediction errors pass unchanged.
    Result getSegments(std::span<const float> audioChunk, const ml::MLModel& segmentationModel,
                       std::int64_t chunkSize) const;

private:
    // Batch 0 of the scores, frame by frame.
    static PowersetConversion::Scores processSegmentsOptimized(const ml::MLMultiArray& output);

    AppLogger logger_;
    std::shared_ptr<ml::ANEMemoryOptimizer> memoryOptimizer_;
};

} // namespace kestrune
