#pragma once

#include <cstdint>

namespace kestrune::ml {

// IEEE half-precision values held as their 16 raw bits.

// The half-precision value nearest to `value`, ties to the even one; values
// beyond the half range become infinities, NaNs stay NaNs.
std::uint16_t float16Bits(float value);

// The single-precision value of half-precision bits (exact).
float float16Value(std::uint16_t bits);

} // namespace kestrune::ml
