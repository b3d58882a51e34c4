/*
 * Expands a 64-bit seed into four state words, then steps them to give 64-bit values or 32-bit
 * values below a bound.
 */
#include "PocketTtsSeededRNG.h"

#include <bit>

namespace kestrune {

SeededRNG::SeededRNG(std::uint64_t seed) {
    for (std::uint64_t index = 0; index < state_.size(); ++index) {
        std::uint64_t z = seed + (index + 1) * 0x9E3779B97F4A7C15ULL;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        state_[index] = z ^ (z >> 31);
    }
}

std::uint64_t SeededRNG::next() {
    auto& [s0, s1, s2, s3] = state_;
    const std::uint64_t result = std::rotl(s1 * 5, 7) * 9;
    const std::uint64_t t = s1 << 17;
    s2 ^= s0;
    s3 ^= s1;
    s1 ^= s2;
    s0 ^= s3;
    s2 ^= t;
    s3 = std::rotl(s3, 45);
    return result;
}

std::uint32_t SeededRNG::nextBounded(std::uint32_t bound) {
    auto product = static_cast<std::uint64_t>(static_cast<std::uint32_t>(next())) * bound;
    // Bias can arise only when the low half is below `bound`, so the costly remainder waits for
    // that case. For bound 10 the threshold is 4294967286 % 10 = 6, and low halves 0 to 5 are
    // drawn again.
    if (static_cast<std::uint32_t>(product) < bound) {
        const std::uint32_t threshold = (0U - bound) % bound;
        while (static_cast<std::uint32_t>(product) < threshold) {
            product = static_cast<std::uint64_t>(static_cast<std::uint32_t>(next())) * bound;
        }
    }
    return static_cast<std::uint32_t>(product >> 32);
}

} // namespace kestrune
