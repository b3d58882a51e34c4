#pragma once

#include <vector>

namespace kestrune {

// What one Sortformer state update hands back: the speaker probabilities of
// the chunk's core frames (final) and of its right-context frames (replaced
// by the next update), frame-major with numSpeakers values per frame.
struct StreamingUpdateResult {
    std::vector<float> confirmed;
    std::vector<float> tentative;
    int numSpeakers = 4;

    int confirmedFrameCount() const { return int(confirmed.size()) / numSpeakers; }
    int tentativeFrameCount() const { return int(tentative.size()) / numSpeakers; }

    friend bool operator==(const StreamingUpdateResult&, const StreamingUpdateResult&) = default;
};

} // namespace kestrune
