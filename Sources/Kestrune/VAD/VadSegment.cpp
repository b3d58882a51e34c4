/*
 * Turns a region's times into sample positions at a given rate, each truncated on its own.
 */
#include "VadSegment.h"

namespace kestrune {

std::int64_t VadSegment::startSample(int sampleRate) const {
    return static_cast<std::int64_t>(startTime * sampleRate);
}

std::int64_t VadSegment::endSample(int sampleRate) const {
    return static_cast<std::int64_t>(endTime * sampleRate);
}

std::int64_t VadSegment::sampleCount(int sampleRate) const {
    // Can differ from the truncated duration: at rate 10, 0.19 to 0.21 gives 2 - 1 = 1, though
    // 0.02 * 10 truncates to 0.
    return endSample(sampleRate) - startSample(sampleRate);
}

} // namespace kestrune
