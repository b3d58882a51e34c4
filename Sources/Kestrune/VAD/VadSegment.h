#pragma once

#include <cstdint>

namespace kestrune {

// One region of speech, in seconds from the start of the signal.
struct VadSegment {
    double startTime = 0.0;
    double endTime = 0.0;

    double duration() const { return endTime - startTime; }
    // The times in samples, truncated toward zero.
    std::int64_t startSample(int sampleRate) const;
    std::int64_t endSample(int sampleRate) const;
    // endSample - startSample of the truncated values.
    std::int64_t sampleCount(int sampleRate) const;

    friend bool operator==(const VadSegment&, const VadSegment&) = default;
};

} // namespace kestrune
