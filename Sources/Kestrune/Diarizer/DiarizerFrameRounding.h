#pragma once

#include <cstdint>

namespace kestrune {

// The whole number of frames nearest to seconds / frameDurationSeconds
// (computed in 32-bit floating point), halves rounded away from zero. Throws
// std::invalid_argument when the quotient is not a finite number or lies
// outside the 64-bit integer range.
std::int64_t framesForSeconds(float seconds, float frameDurationSeconds);

} // namespace kestrune
