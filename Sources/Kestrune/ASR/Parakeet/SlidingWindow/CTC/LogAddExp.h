#pragma once

namespace kestrune {

// ln(exp(a) + exp(b)) in 32-bit floats, without overflow: b when a is
// negative infinity, a when b is, else m + ln(exp(a - m) + exp(b - m)) with
// m the larger of the two.
float logAddExp(float a, float b);

} // namespace kestrune
