#pragma once

#include <cstdint>
#include <vector>

namespace kestrune {

// A complete copy of the stateful model's caches and the position that
// belongs to them. Restoring it returns the state to exactly these values.
struct PocketTtsFp16Snapshot {
    // One key cache per layer, in layer order, as raw half-precision bits in
    // the cache tensor's row-major order.
    std::vector<std::vector<std::uint16_t>> kBuffers;
    // One value cache per layer, likewise.
    std::vector<std::vector<std::uint16_t>> vBuffers;
    float position = 0;

    friend bool operator==(const PocketTtsFp16Snapshot&, const PocketTtsFp16Snapshot&) = default;
};

} // namespace kestrune
