#pragma once

#include <cstdint>
#include <vector>

namespace kestrune {

// Seeded standard normal values: two SplitMix64 draws per value, turned into
// one by the cosine half of the Box–Muller transform. The same seed always
// gives the same sequence.
class StyleTTS2NoiseSource {
public:
    // Stands in for the seed 0.
    static constexpr std::uint64_t zeroSeedReplacement = 0xDEADBEEFCAFEBABEULL;
    static constexpr std::uint64_t gamma = 0x9E3779B97F4A7C15ULL;

    explicit StyleTTS2NoiseSource(std::uint64_t seed);

    float nextGaussian();
    // The next `count` values in draw order. Throws
    // StyleTTS2Error::invalidTensorShape for a negative count.
    std::vector<float> nextGaussianArray(std::int64_t count);

    std::uint64_t state() const { return state_; }

private:
    std::uint64_t state_;
};

} // namespace kestrune
