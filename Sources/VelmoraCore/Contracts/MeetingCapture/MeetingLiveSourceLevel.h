#pragma once

namespace velmora {

// How loud one source of a live meeting was in the last block it delivered,
// over all of the block's channels, full scale 1.0.
struct MeetingLiveSourceLevel {
    // Root mean square of the block's samples.
    float rms = 0.0F;
    // Largest absolute sample value of the block.
    float peak = 0.0F;

    bool operator==(const MeetingLiveSourceLevel&) const = default;
};

} // namespace velmora
