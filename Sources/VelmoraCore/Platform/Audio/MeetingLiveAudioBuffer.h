#pragma once

#include "MeetingLiveAudioFormat.h"

#include <cstddef>
#include <vector>

namespace velmora {

// One delivery of a live meeting source: interleaved float samples in the
// source's format.
struct MeetingLiveAudioBuffer {
    MeetingLiveAudioFormat format;
    std::vector<float> interleavedSamples;

    // A source that reports no channels delivers one.
    std::size_t samplesPerFrame() const {
        return format.channelCount == 0 ? 1 : std::size_t(format.channelCount);
    }
    std::size_t frameCount() const { return interleavedSamples.size() / samplesPerFrame(); }
};

} // namespace velmora
