/*
 * Works out how many latent frames each duration needs and fills a batch with Gaussian noise of
 * that size. Durations become sample counts, then frame counts rounded up to whole chunks, and the
 * longest one sets the width of the batch. latentLength and sampleNoisyLatent share
 * latentFrameCounts, so for the same arguments they agree on that width. Sizes are checked before
 * the noise is allocated, and shorter utterances are zeroed past their own end to match the mask.
 */
#include "Supertonic3LatentSampler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace kestrune {

namespace {

// One unit in the last place below the 32-bit float nearest to 2 pi.
constexpr float boxMullerTwoPi = 6.283185F;
// Keeps the logarithm in the Box-Muller step finite, as a draw of 0 would give infinity. It also
// bounds the noise: sqrt(-2 ln 0.0001) is about 4.29.
constexpr float smallestUniform = 0.0001F;
// 2^63, exactly representable as a float.
constexpr float sampleCountLimit = 9223372036854775808.0F;

// duration x sampleRate in 32-bit float, truncated toward zero.
std::int64_t utteranceSampleCount(float duration, int sampleRate) {
    // The finiteness test is needed for NaN, which the comparison with zero would let through.
    if (!std::isfinite(duration) || duration < 0.0F) {
        throw std::invalid_argument("duration " + std::to_string(duration) +
                                    " s is not a finite, non-negative number of seconds");
    }
    const float samples = duration * static_cast<float>(sampleRate);
    // Written as a negated "less than" so that the limit itself is refused too. A product that
    // overflows to infinity also ends here; converting such values to an integer would be
    // undefined.
    if (!(samples < sampleCountLimit)) {
        throw std::invalid_argument("duration " + std::to_string(duration) +
                                    " s has more samples than a 64-bit count holds");
    }
    return static_cast<std::int64_t>(samples);
}

// Division rounded up, without adding chunk - 1 first, which could overflow near the 64-bit limit.
// With a chunk of 3, 6 samples need 2 frames and 7 need 3.
std::int64_t latentFrameCount(std::int64_t samples, std::int64_t chunk) {
    return samples == 0 ? 0 : samples / chunk + (samples % chunk == 0 ? 0 : 1);
}

void requirePositiveGeometry(int value, const char* name) {
    if (value < 1) {
        throw std::invalid_argument(std::string(name) + " is " + std::to_string(value) +
                                    ", not positive");
    }
}

// a x b, refusing a product beyond what a vector of floats can hold.
std::int64_t checkedElementProduct(std::int64_t a, std::int64_t b) {
    constexpr auto limit = static_cast<std::int64_t>(std::numeric_limits<std::ptrdiff_t>::max() /
                                                     static_cast<std::ptrdiff_t>(sizeof(float)));
    // Dividing the limit instead of multiplying first keeps the test itself from overflowing. Both
    // factors must be non-negative, which holds for the counts passed here.
    if (a != 0 && b > limit / a) {
        throw std::length_error("the latent of " + std::to_string(a) + " x " + std::to_string(b) +
                                " values is too large");
    }
    return a * b;
}

// The frame count of each duration.
std::vector<std::int64_t> latentFrameCounts(const std::vector<float>& durations, int sampleRate,
                                            int baseChunkSize, int chunkCompress) {
    // These checks come before the multiplication, so chunk is at least 1 and the division by it
    // is defined.
    requirePositiveGeometry(sampleRate, "the sample rate");
    requirePositiveGeometry(baseChunkSize, "the base chunk size");
    requirePositiveGeometry(chunkCompress, "the chunk compression factor");
    // Widened before multiplying: two large int values would overflow in int but fit in 64 bits.
    const std::int64_t chunk = std::int64_t{baseChunkSize} * chunkCompress;
    std::vector<std::int64_t> frames;
    frames.reserve(durations.size());
    for (const float duration : durations) {
        frames.push_back(latentFrameCount(utteranceSampleCount(duration, sampleRate), chunk));
    }
    return frames;
}

} // namespace

std::int64_t Supertonic3LatentSampler::latentLength(const std::vector<float>& durations,
                                                    int sampleRate, int baseChunkSize,
                                                    int chunkCompress) {
    const std::vector<std::int64_t> frames =
        latentFrameCounts(durations, sampleRate, baseChunkSize, chunkCompress);
    // The empty case is handled apart because max_element would return the end iterator, which
    // must not be dereferenced.
    return frames.empty() ? 0 : *std::ranges::max_element(frames);
}

Supertonic3LatentSampler::UniformSource Supertonic3LatentSampler::systemUniformSource() {
    std::random_device device;
    // Held by shared pointer so that copies of the returned function advance one engine instead of
    // each repeating the same numbers. Nothing locks it, so copies must not be called from several
    // threads at once.
    auto engine = std::make_shared<std::mt19937>(device());
    return [engine] {
        // The top 24 bits as a fraction: always below 1.
        return static_cast<float>((*engine)() >> 8U) * 0x1.0p-24F;
    };
}

Supertonic3LatentSampler::Sample
Supertonic3LatentSampler::sampleNoisyLatent(const std::vector<float>& durations, int sampleRate,
                                            int baseChunkSize, int chunkCompress, int latentDim,
                                            const UniformSource& rng) {
    requirePositiveGeometry(latentDim, "the latent dimension");
    const std::vector<std::int64_t> frames =
        latentFrameCounts(durations, sampleRate, baseChunkSize, chunkCompress);
    Dims dims;
    dims.bsz = static_cast<std::int64_t>(durations.size());
    dims.channels = std::int64_t{latentDim} * chunkCompress;
    // The longest duration has the most frames.
    dims.length = frames.empty() ? 0 : *std::ranges::max_element(frames);
    // Also the distance between the starts of two utterances in the flat buffer, used again when
    // the tails are zeroed.
    const std::int64_t perUtterance = checkedElementProduct(dims.channels, dims.length);
    const std::int64_t total = checkedElementProduct(dims.bsz, perUtterance);
    checkedElementProduct(dims.bsz, dims.length);

    Sample sample;
    sample.dims = dims;
    sample.noisyLatent.resize(static_cast<std::size_t>(total));
    // Padding frames receive noise too and are cleared afterwards, so the number of draws is two
    // per element whatever the individual lengths. The two draws are separate statements, which
    // fixes their order for a given source.
    for (float& element : sample.noisyLatent) {
        const float u1 = std::max(rng(), smallestUniform);
        const float u2 = rng();
        element = std::cos(u2 * boxMullerTwoPi) * std::sqrt(-2.0F * std::log(u1));
    }
    sample.latentMask = mask(frames, dims.length);
    // With frame counts 2 and 3 the width is 3: each channel row of the first utterance has its
    // last value cleared, and the second utterance keeps all of its noise.
    for (std::int64_t utterance = 0; utterance < dims.bsz; ++utterance) {
        const std::int64_t ownFrames = frames[static_cast<std::size_t>(utterance)];
        for (std::int64_t channel = 0; channel < dims.channels; ++channel) {
            const auto rowStart =
                sample.noisyLatent.begin() +
                static_cast<std::ptrdiff_t>(utterance * perUtterance + channel * dims.length);
            std::fill(rowStart + static_cast<std::ptrdiff_t>(ownFrames),
                      rowStart + static_cast<std::ptrdiff_t>(dims.length), 0.0F);
        }
    }
    return sample;
}

std::vector<float> Supertonic3LatentSampler::mask(const std::vector<std::int64_t>& lengths,
                                                  std::int64_t maxLen) {
    // A negative maxLen counts as 0 and gives an empty result; without this the conversion to an
    // unsigned size would yield a huge width.
    const auto width = static_cast<std::size_t>(std::max<std::int64_t>(maxLen, 0));
    std::vector<float> values(lengths.size() * width, 0.0F);
    for (std::size_t row = 0; row < lengths.size(); ++row) {
        // Clamped at both ends, so a negative length gives a row of zeros and a long one stops at
        // its own row. Lengths 2 and 5 with maxLen 3 give 1 1 0 1 1 1.
        const auto ones = static_cast<std::size_t>(
            std::clamp<std::int64_t>(lengths[row], 0, static_cast<std::int64_t>(width)));
        std::fill_n(values.begin() + static_cast<std::ptrdiff_t>(row * width), ones, 1.0F);
    }
    return values;
}

} // namespace kestrune
