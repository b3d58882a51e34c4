/*
 * Pins the random noise to exact bit patterns and the diffusion schedule to known values.
 * ReferenceNoise recomputes each Gaussian from a 64-bit state, and bits turns the floats of both
 * generators into integers, so that equality means identical patterns. The noise source is
 * stateful: each value moves its state on, so the tests compare sequences from freshly seeded
 * objects and read the state before and after a call.
 */
#include "Kestrune/TTS/StyleTTS2/Pipeline/Sampler/StyleTTS2DiffusionSchedule.h"
#include "Kestrune/TTS/StyleTTS2/Pipeline/Sampler/StyleTTS2NoiseSource.h"
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Constants.h"
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kestrune::styleTTS2NoiseSourceTests {

using testing::ElementsAre;
using testing::FloatNear;

// A second, plainly written SplitMix64 generator and Box–Muller transform:
// the source must agree with it bit for bit.
struct ReferenceNoise {
    std::uint64_t state;

    std::uint64_t next() {
        // The state moves by a fixed step and wraps modulo 2^64. The mixing works on a copy, so
        // draw n depends on seed + n * step alone.
        state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    static double unit(std::uint64_t bits) {
        // The top 53 bits fit a double exactly and give a value in [0, 1). Zero becomes the
        // smallest normal double, because log(0) in gaussian would be minus infinity.
        const double value = std::ldexp(static_cast<double>(bits >> 11), -53);
        return value > 0.0 ? value : 2.2250738585072014e-308;
    }

    float gaussian() {
        // Two separate statements fix the order of the draws: the first gives the radius, the
        // second the angle. The sine partner is not kept, so a value costs two draws.
        const double u1 = unit(next());
        const double u2 = unit(next());
        return static_cast<float>(std::sqrt(-2.0 * std::log(u1)) *
                                  std::cos(2.0 * 3.141592653589793 * u2));
    }
};

std::vector<std::uint32_t> bits(const std::vector<float>& values) {
    std::vector<std::uint32_t> result;
    for (const float value : values) {
        // Comparing patterns tells -0.0 from 0.0, which == on floats would not.
        result.push_back(std::bit_cast<std::uint32_t>(value));
    }
    return result;
}

TEST(StyleTTS2NoiseSourceTests, MatchesTheReferenceGeneratorBitForBit) {
    // Seed 0 is left out, as the source swaps it for zeroSeedReplacement while ReferenceNoise
    // would start from 0.
    for (const std::uint64_t seed :
         {std::uint64_t{1}, std::uint64_t{42}, std::uint64_t{0xFFFFFFFFFFFFFFFFULL},
          StyleTTS2NoiseSource::zeroSeedReplacement}) {
        StyleTTS2NoiseSource source(seed);
        ReferenceNoise reference{seed};
        std::vector<float> expected;
        for (int index = 0; index < 1280; ++index) {
            expected.push_back(reference.gaussian());
        }
        EXPECT_EQ(bits(source.nextGaussianArray(1280)), bits(expected)) << seed;
    }
}

TEST(StyleTTS2NoiseSourceTests, KnownSeedsGiveTheirFirstValues) {
    StyleTTS2NoiseSource zero(0);
    EXPECT_THAT(zero.nextGaussianArray(4),
                ElementsAre(FloatNear(-0.53838283F, 1e-6F), FloatNear(0.87157243F, 1e-6F),
                            FloatNear(-0.17876050F, 1e-6F), FloatNear(-2.5300505F, 1e-6F)));
    StyleTTS2NoiseSource one(1);
    EXPECT_THAT(one.nextGaussianArray(2),
                ElementsAre(FloatNear(-0.028249746F, 1e-7F), FloatNear(-0.22791952F, 1e-6F)));

    StyleTTS2NoiseSource replaced(StyleTTS2NoiseSource::zeroSeedReplacement);
    StyleTTS2NoiseSource zeroAgain(0);
    EXPECT_EQ(bits(zeroAgain.nextGaussianArray(64)), bits(replaced.nextGaussianArray(64)));
}

TEST(StyleTTS2NoiseSourceTests, EachValueTakesTwoDrawsAndArraysContinueTheSequence) {
    StyleTTS2NoiseSource source(0xFFFFFFFFFFFFFFFFULL);
    const std::uint64_t before = source.state();
    source.nextGaussian();
    EXPECT_EQ(source.state(), before + 2 * StyleTTS2NoiseSource::gamma);

    StyleTTS2NoiseSource single(7);
    StyleTTS2NoiseSource batched(7);
    // A braced list is evaluated left to right, so the three calls fill the vector in sequence.
    const std::vector<float> three{single.nextGaussian(), single.nextGaussian(),
                                   single.nextGaussian()};
    EXPECT_EQ(bits(batched.nextGaussianArray(3)), bits(three));

    const std::uint64_t unchanged = batched.state();
    EXPECT_TRUE(batched.nextGaussianArray(0).empty());
    EXPECT_EQ(batched.state(), unchanged);
    try {
        batched.nextGaussianArray(-1);
        FAIL() << "a negative count was accepted";
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.errorCase(), StyleTTS2Error::Case::invalidTensorShape);
    }
    EXPECT_EQ(batched.state(), unchanged);
}

TEST(StyleTTS2DiffusionScheduleTests, KarrasLadderEndsInZero) {
    using namespace StyleTTS2Constants;
    const std::vector<double> engine =
        StyleTTS2DiffusionSchedule::karrasSigmas(diffusionSteps, sigmaMin, sigmaMax, rhoSchedule);
    const std::vector<double> expected{3.0, 0.55791488, 0.070362239, 0.0047578150, 0.0001, 0.0};
    ASSERT_EQ(engine.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        // The tolerance is relative, since the values run from 3 down to 0.0001; the 1e-15 leaves
        // room at the final 0.
        EXPECT_NEAR(engine[index], expected[index], expected[index] * 1e-7 + 1e-15) << index;
    }
    EXPECT_EQ(engine.back(), 0.0);

    const std::vector<double> two = StyleTTS2DiffusionSchedule::karrasSigmas(2, 0.5, 2.0, 7.0);
    ASSERT_EQ(two.size(), 3U);
    EXPECT_NEAR(two[0], 2.0, 1e-12);
    EXPECT_NEAR(two[1], 0.5, 1e-12);
    EXPECT_EQ(two[2], 0.0);
    EXPECT_EQ(StyleTTS2DiffusionSchedule::karrasSigmas(9, 0.01, 1.0, 3.0).size(), 10U);

    // The Karras ladder is spaced over steps - 1 intervals, so a single step would divide by zero;
    // it is refused like zero and negative counts.
    for (const std::int64_t steps : {1, 0, -3}) {
        EXPECT_THROW(StyleTTS2DiffusionSchedule::karrasSigmas(steps, sigmaMin, sigmaMax, 9.0),
                     StyleTTS2Error)
            << steps;
    }
}

} // namespace kestrune::styleTTS2NoiseSourceTests
