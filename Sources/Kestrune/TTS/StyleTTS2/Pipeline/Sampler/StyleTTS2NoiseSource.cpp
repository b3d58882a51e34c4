/*
 * Walks a 64-bit counter in steps of gamma, scrambles it into uniform doubles and turns pairs of
 * those into normal values. The counter is the whole state, so single draws and array draws
 * continue the same sequence, and calls on one object must not overlap between threads.
 */
#include "StyleTTS2NoiseSource.h"

#include "Kestrune/TTS/StyleTTS2/StyleTTS2Error.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace kestrune {

namespace {

std::uint64_t splitMix64Output(std::uint64_t z) {
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31U);
}

// A double in [0, 1), raised to the smallest positive normal double at 0.
double unitInterval(std::uint64_t z) {
    // The top 53 bits scaled by 2^-53 fit a double exactly; 0 is replaced because u1 goes into a
    // logarithm.
    const double value = static_cast<double>(splitMix64Output(z) >> 11U) * 0x1p-53;
    return value == 0.0 ? std::numeric_limits<double>::min() : value;
}

} // namespace

StyleTTS2NoiseSource::StyleTTS2NoiseSource(std::uint64_t seed)
    : state_(seed == 0 ? zeroSeedReplacement : seed) {}

float StyleTTS2NoiseSource::nextGaussian() {
    const double u1 = unitInterval(state_ + gamma);
    // u1 comes from one gamma past the old state, u2 from two, where the state stays.
    state_ += 2 * gamma;
    const double u2 = unitInterval(state_);
    return static_cast<float>(std::sqrt(-2.0 * std::log(u1)) *
                              std::cos(2.0 * std::numbers::pi * u2));
}

std::vector<float> StyleTTS2NoiseSource::nextGaussianArray(std::int64_t count) {
    if (count < 0) {
        throw StyleTTS2Error::invalidTensorShape("noise", "a count of at least 0",
                                                 std::to_string(count));
    }
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(count));
    for (std::int64_t index = 0; index < count; ++index) {
        values.push_back(nextGaussian());
    }
    return values;
}

} // namespace kestrune
