#pragma once

#include <QtGlobal>

namespace velmora {

// One decoding window of a recording. A plan lists its windows in ascending
// order of offset; each lies inside the samples and is at least one sample
// long.
struct WhisperChunkPlan {
    // Index of the window's first sample.
    qint64 offsetSamples = 0;
    // Number of samples in the window.
    qint64 lengthSamples = 0;

    bool operator==(const WhisperChunkPlan&) const = default;
};

} // namespace velmora
