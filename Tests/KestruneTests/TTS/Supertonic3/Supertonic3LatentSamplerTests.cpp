/*
 * Checks the starting noise and frame mask that the latent sampler builds from utterance
 * durations. Most tests replace the random source with a scripted one, which makes the noise
 * predictable down to the single element. They cover the rounding of lengths, the noise formula,
 * the masking of shorter utterances in a batch and the refusal of unusable sizes. One test runs
 * the real random source and can only check its range and that two runs differ.
 */
#include "Kestrune/TTS/Supertonic3/Pipeline/Synthesize/Supertonic3LatentSampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <vector>

namespace kestrune {
namespace supertonic3LatentSamplerTests {

using Sampler = Supertonic3LatentSampler;
using Dims = Sampler::Dims;

// Draws the values in order, over and over.
Sampler::UniformSource replaying(std::vector<float> values) {
    // The position sits behind a shared pointer because the lambda's call operator is const, and
    // so that copies of the source continue one sequence instead of each restarting. `values` must
    // not be empty, since its size is the divisor of the modulo.
    auto next = std::make_shared<std::size_t>(0);
    return [values = std::move(values), next] {
        return values[(*next)++ % values.size()];
    };
}

// Uses the model's own layout: a frame covers 512 · 6 = 3072 samples and has 6 · 24 = 144
// channels.
Sampler::Sample sample(const std::vector<float>& durations, const Sampler::UniformSource& rng) {
    return Sampler::sampleNoisyLatent(durations, 44100, 512, 6, 24, rng);
}

// The longest utterance sets the length for the whole batch, so {2.0, 1.0} gives 29 frames for
// both. A duration of exactly 3072 samples must stay at one frame and not spill into a second.
// Zero duration and an empty batch are valid and give empty buffers.
TEST(Supertonic3LatentSamplerTests, LengthsAreRoundedUpToFramesOf3072Samples) {
    const struct {
        std::vector<float> durations;
        Dims dims;
    } cases[] = {
        {{1.0F}, {1, 144, 15}},       // 44100 samples, 14.36 frames
        {{0.05F}, {1, 144, 1}},       // 2205 samples
        {{2.0F, 1.0F}, {2, 144, 29}}, // 88200 samples, 28.7 frames
        {{3072.0F / 44100.0F}, {1, 144, 1}},
        {{0.0F}, {1, 144, 0}},
        {{}, {0, 144, 0}},
    };
    for (const auto& [durations, dims] : cases) {
        const Sampler::Sample result = sample(durations, replaying({0.5F}));
        EXPECT_EQ(result.dims, dims) << durations.size();
        EXPECT_EQ(result.noisyLatent.size(),
                  static_cast<std::size_t>(dims.bsz * dims.channels * dims.length));
        EXPECT_EQ(result.latentMask.size(), static_cast<std::size_t>(dims.bsz * dims.length));
    }
    // With another layout a frame is 256 · 4 = 1024 samples, so 24000 samples make 23.4 frames,
    // rounded up to 24, with 4 · 32 = 128 channels.
    EXPECT_EQ(Sampler::sampleNoisyLatent({1.0F}, 24000, 256, 4, 32, replaying({0.5F})).dims,
              (Dims{1, 128, 24}));
}

TEST(Supertonic3LatentSamplerTests, NoiseIsTheCosineBoxMullerOfPairsOfDraws) {
    // Even positions serve as u1 and odd ones as u2. The u1 values 0.0 and 0.00005 lie below the
    // floor of 0.0001, which keeps the logarithm finite.
    const std::vector<float> draws{0.0F,  0.25F, 0.9F, 0.125F, 0.00005F, 0.75F,
                                   0.37F, 0.61F, 1.0F, 0.999F, 0.5F,     0.0F};
    const Sampler::Sample result = sample({1.0F}, replaying(draws));
    ASSERT_EQ(result.noisyLatent.size(), 2160U);
    for (std::size_t element = 0; element < result.noisyLatent.size(); ++element) {
        const float u1 = std::max(draws[(2 * element) % draws.size()], 0.0001F);
        const float u2 = draws[(2 * element + 1) % draws.size()];
        const float expected = std::cos(u2 * 6.283185F) * std::sqrt(-2.0F * std::log(u1));
        // The comparison is exact, so the sampler must use the same float constants and order of
        // operations as the expression above.
        ASSERT_EQ(result.noisyLatent[element], expected) << element;
    }
    EXPECT_EQ(result.latentMask, std::vector<float>(15, 1.0F));

    // Draws of 0 give cos(0) · sqrt(-2 ln 0.0001) = 4.2919; draws of 0.5 give cos(π) · sqrt(2 ln
    // 2) = -1.1774.
    const Sampler::Sample zeros = sample({1.0F}, replaying({0.0F}));
    const Sampler::Sample halves = sample({1.0F}, replaying({0.5F}));
    for (std::size_t element = 0; element < 2160; ++element) {
        ASSERT_NEAR(zeros.noisyLatent[element], 4.2919F, 1e-4F);
        ASSERT_NEAR(halves.noisyLatent[element], -1.1774F, 1e-4F);
    }
}

TEST(Supertonic3LatentSamplerTests, ShorterUtterancesAreMaskedAndSilentPastTheirEnd) {
    // A source of zeros makes every unmasked element about 4.29, so a value of exactly 0 can only
    // come from the mask.
    const Sampler::Sample result = sample({2.0F, 1.0F}, replaying({0.0F}));
    ASSERT_EQ(result.dims, (Dims{2, 144, 29}));
    std::vector<float> secondMask(29, 0.0F);
    std::fill_n(secondMask.begin(), 15, 1.0F);
    EXPECT_TRUE(std::equal(result.latentMask.begin(), result.latentMask.begin() + 29,
                           std::vector<float>(29, 1.0F).begin()));
    EXPECT_TRUE(
        std::equal(result.latentMask.begin() + 29, result.latentMask.end(), secondMask.begin()));
    for (std::size_t utterance = 0; utterance < 2; ++utterance) {
        for (std::size_t channel = 0; channel < 144; ++channel) {
            for (std::size_t frame = 0; frame < 29; ++frame) {
                // The buffer is laid out as utterance, channel, frame, with the frame varying
                // fastest.
                const float value = result.noisyLatent[utterance * 144 * 29 + channel * 29 + frame];
                const bool inside = utterance == 0 || frame < 15;
                ASSERT_EQ(value == 0.0F, !inside) << utterance << " " << channel << " " << frame;
            }
        }
    }
}

TEST(Supertonic3LatentSamplerTests, TheSystemSourceDrawsDifferentNoiseEachTime) {
    const Sampler::Sample first = Sampler::sampleNoisyLatent({1.0F}, 44100, 512, 6, 24);
    const Sampler::Sample second = Sampler::sampleNoisyLatent({1.0F}, 44100, 512, 6, 24);
    EXPECT_NE(first.noisyLatent, second.noisyLatent);
    const Sampler::UniformSource source = Sampler::systemUniformSource();
    for (int draw = 0; draw < 10000; ++draw) {
        const float value = source();
        ASSERT_GE(value, 0.0F);
        // The upper bound is exclusive: 1.0 itself must not be drawn.
        ASSERT_LT(value, 1.0F);
    }
}

TEST(Supertonic3LatentSamplerTests, RefusesDurationsWithoutASampleCountBeforeAllocating) {
    int draws = 0;
    const Sampler::UniformSource counting = [&draws] {
        ++draws;
        return 0.5F;
    };
    // 3.0e14 · 44100 is about 1.32e19, above 2^63 at about 9.22e18.
    const float huge = 3.0e14F; // x 44100 passes 2^63
    for (const float duration : {std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(), -1.0F, huge}) {
        // The bad duration follows a valid one, so the whole list has to be checked before the
        // first draw.
        EXPECT_THROW(sample({1.0F, duration}, counting), std::invalid_argument) << duration;
    }
    // A chunk size of 0 would make the frame size, and so the divisor, zero; a negative latent
    // dimension would give a negative channel count.
    EXPECT_THROW(Sampler::sampleNoisyLatent({1.0F}, 44100, 0, 6, 24, counting),
                 std::invalid_argument);
    EXPECT_THROW(Sampler::sampleNoisyLatent({1.0F}, 44100, 512, 6, -24, counting),
                 std::invalid_argument);
    // Representable sample counts whose noise no address range holds.
    EXPECT_THROW(Sampler::sampleNoisyLatent({2.0e14F}, 44100, 1, 1, 2'000'000'000, counting),
                 std::length_error);
    // The counter spans all the refused calls above; zero draws show that each was turned down
    // before any noise was made.
    EXPECT_EQ(draws, 0);
}

TEST(Supertonic3LatentSamplerTests, MaskConcatenatesOneRowPerLength) {
    // Length 5 is cut to the row width of 3, and length 0 gives a row of zeros.
    EXPECT_EQ(Sampler::mask({2, 0, 5}, 3), (std::vector<float>{1, 1, 0, 0, 0, 0, 1, 1, 1}));
    EXPECT_TRUE(Sampler::mask({}, 3).empty());
}

} // namespace supertonic3LatentSamplerTests
} // namespace kestrune
