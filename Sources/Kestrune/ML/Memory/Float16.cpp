/*
 * Converts between 32-bit floats and raw half-precision bits by working on the bit patterns.
 * Narrowing splits off the sign, sorts the magnitude by exponent into NaN, infinity, zero, normal
 * or subnormal, and rounds the last two; widening rebiases the exponent.
 */
#include "Float16.h"

#include <bit>
#include <cmath>

namespace kestrune::ml {
namespace {

constexpr std::uint32_t halfExponentBias = 15;
constexpr std::uint32_t floatExponentBias = 127;

// Drops the lowest `shift` bits of `significand`, rounding to nearest, ties to
// even.
std::uint32_t roundedShift(std::uint32_t significand, int shift) {
    const std::uint32_t kept = significand >> shift;
    const std::uint32_t remainder = significand & ((1u << shift) - 1);
    const std::uint32_t halfway = 1u << (shift - 1);
    // With shift 2, 0b1010 and 0b1110 are both ties: the first keeps its even 2, the second goes
    // from 3 up to 4. The shift must be 1 to 31, or the shifts above are undefined.
    if (remainder > halfway || (remainder == halfway && (kept & 1u) != 0)) {
        return kept + 1;
    }
    return kept;
}

} // namespace

std::uint16_t float16Bits(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    if (magnitude > 0x7f800000u) {
        return static_cast<std::uint16_t>(sign | 0x7e00u);
    }
    const int exponent = static_cast<int>(magnitude >> 23) - static_cast<int>(floatExponentBias);
    // Infinity also lands here, its exponent being 128. 65520 does not: it has exponent 15 and
    // reaches 0x7c00 through the rounding carry below.
    if (exponent > 15) {
        return static_cast<std::uint16_t>(sign | 0x7c00u);
    }
    // Less than half of the smallest subnormal, 2^-24, so only the sign survives. Single-precision
    // subnormals end here too, which lets the next step set the implicit leading bit
    // unconditionally.
    if (exponent < -25) {
        return sign;
    }
    const std::uint32_t significand = (magnitude & 0x7fffffu) | 0x800000u;
    std::uint32_t half = 0;
    if (exponent >= -14) {
        // A carry out of the mantissa raises the exponent, up to infinity.
        half = (static_cast<std::uint32_t>(exponent + static_cast<int>(halfExponentBias)) << 10) +
               roundedShift(significand, 13) - 0x400u;
    } else {
        // Subnormal: the value in units of 2^-24.
        half = roundedShift(significand, -(exponent + 1));
    }
    return static_cast<std::uint16_t>(sign | half);
}

float float16Value(std::uint16_t bits) {
    const std::uint32_t sign = static_cast<std::uint32_t>(bits & 0x8000u) << 16;
    const std::uint32_t exponent = (bits >> 10) & 0x1fu;
    const std::uint32_t mantissa = bits & 0x3ffu;
    if (exponent == 0x1f) {
        return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
    }
    if (exponent == 0) {
        const float magnitude = std::ldexp(static_cast<float>(mantissa), -24);
        return sign != 0 ? -magnitude : magnitude;
    }
    return std::bit_cast<float>(sign | ((exponent - halfExponentBias + floatExponentBias) << 23) |
                                (mantissa << 13));
}

} // namespace kestrune::ml
