/*
 * Checks SeededRNG and PocketTtsSynthesizer::frameNoise against reference code kept beside the
 * tests. The reference is a chain: a SplitMix64 seeder fills the xoshiro state, a bounded draw
 * uses the low 32 bits of each output, and each noise value takes two bounded draws. The
 * comparison tests start both sides from one seed and advance them in lockstep, so a wrong value,
 * or one draw too many on either side, shows up there or in the draws that follow.
 */
#include "Kestrune/TTS/PocketTTS/PocketTtsDecoding.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsSeededRNG.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace kestrune {
namespace {

// The published SplitMix64, in its usual running form.
struct ReferenceSplitMix64 {
    std::uint64_t x;
    std::uint64_t next() {
        std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
};

std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

// The published xoshiro256**.
struct ReferenceXoshiro {
    std::uint64_t s[4];
    std::uint64_t next() {
        const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
        const std::uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 45);
        return result;
    }
};

ReferenceXoshiro referenceFor(std::uint64_t seed) {
    ReferenceSplitMix64 seeder{seed};
    // Braced initialisers are evaluated left to right, so the first seeder output lands in s[0]
    // and the fourth in s[3]. Function arguments would give no such order.
    return {{seeder.next(), seeder.next(), seeder.next(), seeder.next()}};
}

// Lemire's bounded draw on 32-bit values, written from the paper's form.
std::uint32_t referenceBounded(ReferenceXoshiro& generator, std::uint32_t range) {
    std::uint32_t x = static_cast<std::uint32_t>(generator.next() & 0xffffffffULL);
    std::uint64_t m = std::uint64_t{x} * std::uint64_t{range};
    std::uint32_t l = static_cast<std::uint32_t>(m & 0xffffffffULL);
    if (l < range) {
        // Equals 2^32 mod range without leaving 32 bits. It is below range, so the division is
        // needed only once l < range. For range 3 it is 4294967293 % 3 = 1, so only l == 0 is
        // drawn again.
        std::uint32_t t = static_cast<std::uint32_t>((std::uint64_t{1} << 32) - range) % range;
        while (l < t) {
            x = static_cast<std::uint32_t>(generator.next() & 0xffffffffULL);
            m = std::uint64_t{x} * std::uint64_t{range};
            l = static_cast<std::uint32_t>(m & 0xffffffffULL);
        }
    }
    return static_cast<std::uint32_t>(m >> 32);
}

std::vector<float> referenceNoise(ReferenceXoshiro& generator, float temperature) {
    std::vector<float> noise;
    for (int index = 0; index < 32; ++index) {
        // The bound is 2^24 + 1, so draws run from 0 to 2^24 inclusive. Each of these is exact in
        // a float, and u2 can reach both 0 and 1.
        const std::uint32_t a = referenceBounded(generator, 16777217U);
        const std::uint32_t b = referenceBounded(generator, 16777217U);
        // For a == 0 the added denormal keeps the logarithm finite, at about -103; for a larger a
        // it is lost in rounding.
        const float u1 =
            static_cast<float>(a) / 16777216.0f + std::numeric_limits<float>::denorm_min();
        const float u2 = static_cast<float>(b) / 16777216.0f;
        const float z = std::sqrt(-2.0f * std::log(u1)) * std::cos(u2 * 6.283185f);
        noise.push_back(std::sqrt(temperature) * z);
    }
    return noise;
}

const std::vector<std::uint64_t> seeds{0, 1, 42, 0xDEADBEEFULL,
                                       std::numeric_limits<std::uint64_t>::max()};

TEST(PocketTtsSeededRNGTests, SeedingAndStepsMatchThePublishedGenerators) {
    for (const std::uint64_t seed : seeds) {
        SCOPED_TRACE(seed);
        ReferenceXoshiro reference = referenceFor(seed);
        SeededRNG generator(seed);
        EXPECT_EQ(generator.state()[0], reference.s[0]);
        EXPECT_EQ(generator.state()[3], reference.s[3]);
        for (int step = 0; step < 1000; ++step) {
            ASSERT_EQ(generator.next(), reference.next()) << "step " << step;
        }
    }
}

TEST(PocketTtsSeededRNGTests, BoundedDrawsMatchTheReferenceForSmallAndLargeBounds) {
    // Large bounds near 2^32 make the rejection loop run often.
    const std::vector<std::uint32_t> bounds{1, 2, 3, 1000, 16777217U, 0x80000001U, 0xFFFFFFFFU};
    for (const std::uint32_t bound : bounds) {
        SCOPED_TRACE(bound);
        ReferenceXoshiro reference = referenceFor(7);
        SeededRNG generator(7);
        for (int draw = 0; draw < 2000; ++draw) {
            const std::uint32_t value = generator.nextBounded(bound);
            ASSERT_EQ(value, referenceBounded(reference, bound));
            ASSERT_LT(value, bound);
        }
        // Both consumed the same number of steps.
        EXPECT_EQ(generator.next(), reference.next());
    }
}

TEST(PocketTtsSeededRNGTests, FrameNoiseMatchesTheReferenceBitForBit) {
    for (const float temperature : {0.7f, 1.0f, 0.25f}) {
        ReferenceXoshiro reference = referenceFor(1234);
        SeededRNG generator(1234);
        for (int frame = 0; frame < 20; ++frame) {
            const PocketTtsSynthesizer::FrameNoise noise =
                PocketTtsSynthesizer::frameNoise(temperature, generator);
            // Both generators carry on from frame to frame, so a different number of draws in one
            // frame would also break the next.
            const std::vector<float> expected = referenceNoise(reference, temperature);
            for (std::size_t index = 0; index < noise.size(); ++index) {
                // Comparing bit patterns allows no rounding tolerance and tells -0.0f from 0.0f.
                ASSERT_EQ(std::bit_cast<std::uint32_t>(noise[index]),
                          std::bit_cast<std::uint32_t>(expected[index]))
                    << "frame " << frame << " value " << index;
            }
        }
    }
}

TEST(PocketTtsSeededRNGTests, ZeroTemperatureGivesZerosButStillAdvances) {
    SeededRNG generator(99);
    const PocketTtsSynthesizer::FrameNoise noise =
        PocketTtsSynthesizer::frameNoise(0.0f, generator);
    for (const float value : noise) {
        // By the reference formula a negative z times sqrt(0) is -0.0f, which still compares equal
        // here.
        EXPECT_EQ(value, 0.0f);
    }
    // At least 64 steps were taken (rejections may add more, rarely).
    ReferenceXoshiro reference = referenceFor(99);
    int steps = 0;
    while (reference.s[0] != generator.state()[0] && steps < 200) {
        reference.next();
        ++steps;
    }
    // 32 values with two draws each make the 64.
    EXPECT_GE(steps, 64);
}

TEST(PocketTtsSeededRNGTests, CopiesContinueIdentically) {
    SeededRNG generator(5);
    PocketTtsSynthesizer::frameNoise(0.7f, generator);
    // Copied after a frame has been drawn, so the copy has to carry the current state and not just
    // the seed.
    SeededRNG copy = generator;
    const auto fromOriginal = PocketTtsSynthesizer::frameNoise(0.7f, generator);
    const auto fromCopy = PocketTtsSynthesizer::frameNoise(0.7f, copy);
    EXPECT_EQ(fromOriginal, fromCopy);
    SeededRNG otherSeed(6);
    PocketTtsSynthesizer::frameNoise(0.7f, otherSeed);
    EXPECT_NE(PocketTtsSynthesizer::frameNoise(0.7f, otherSeed), fromOriginal);
}

} // namespace
} // namespace kestrune
