#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kestrune {

// The starting point of the vector estimator's denoising: Gaussian noise of
// the latent length that each utterance's predicted duration needs, and the
// mask of the frames that belong to each utterance. Stateless.
class Supertonic3LatentSampler {
public:
    // Uniform 32-bit floats in [0, 1), called on the caller's thread.
    using UniformSource = std::function<float()>;

    struct Dims {
        std::int64_t bsz = 0;
        std::int64_t channels = 0;
        std::int64_t length = 0;

        friend bool operator==(const Dims&, const Dims&) = default;
    };

    struct Sample {
        // [bsz][channels][length], row-major.
        std::vector<float> noisyLatent;
        // [bsz][length]: 1 for the frames inside each utterance.
        std::vector<float> latentMask;
        Dims dims;
    };

    Supertonic3LatentSampler() = delete;

    // The frame count of the longest of `durations` (0 for none), as
    // sampleNoisyLatent makes it, with the same checks.
    static std::int64_t latentLength(const std::vector<float>& durations, int sampleRate,
                                     int baseChunkSize, int chunkCompress);

    // A source seeded afresh from the operating system's random device, so
    // every source draws different numbers.
    static UniformSource systemUniformSource();

    // One utterance per duration (seconds). A frame covers baseChunkSize x
    // chunkCompress samples and has latentDim x chunkCompress channels; the
    // four geometry values are positive. Each element is the cosine half of
    // the Box-Muller transform of two draws; frames past an utterance's end
    // hold 0. Throws std::invalid_argument for a duration that is negative or
    // not finite, or whose sample count does not fit a signed 64-bit
    // integer, and for a geometry value that is not positive;
    // std::length_error when the noise would not fit in memory's address
    // range. No noise is allocated before these checks.
    static Sample sampleNoisyLatent(const std::vector<float>& durations, int sampleRate,
                                    int baseChunkSize, int chunkCompress, int latentDim,
                                    const UniformSource& rng = systemUniformSource());

    // Per length, maxLen values whose first min(length, maxLen) are 1,
    // concatenated.
    static std::vector<float> mask(const std::vector<std::int64_t>& lengths, std::int64_t maxLen);
};

} // namespace kestrune
