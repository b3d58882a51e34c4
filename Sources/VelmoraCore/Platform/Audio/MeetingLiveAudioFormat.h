#pragma once

#include <cstdint>

namespace velmora {

// The format in which a live meeting source delivers its samples: 32-bit
// float, interleaved, at this rate and channel count.
struct MeetingLiveAudioFormat {
    double sampleRate = 0;
    std::uint32_t channelCount = 0;

    bool operator==(const MeetingLiveAudioFormat&) const = default;
};

} // namespace velmora
