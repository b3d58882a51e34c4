#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace kestrune {

// The seedable generator behind PocketTTS's noise: xoshiro256** seeded with
// the first four outputs of SplitMix64 started at the seed, so one seed
// always gives the same noise. A value type: a copy continues from the same
// position independently. Usable as a standard uniform random bit generator.
class SeededRNG {
public:
    using result_type = std::uint64_t;

    explicit SeededRNG(std::uint64_t seed);

    // One xoshiro256** step.
    std::uint64_t next();
    std::uint64_t operator()() { return next(); }

    // A uniform value in 0 ..< bound (bound > 0) by the nearly-divisionless
    // method on the low 32 bits of each step.
    std::uint32_t nextBounded(std::uint32_t bound);

    const std::array<std::uint64_t, 4>& state() const { return state_; }

    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }

private:
    std::array<std::uint64_t, 4> state_{};
};

} // namespace kestrune
