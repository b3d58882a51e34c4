#pragma once

#include "Supertonic3Constants.h"

#include <string>
#include <string_view>

namespace kestrune {

// The audio and latent layout of the Supertonic-3 models, as the model
// repository's "tts.json" states it:
//   {"ae": {"sample_rate": 44100, "base_chunk_size": 512},
//    "ttl": {"chunk_compress_factor": 6, "latent_dim": 24}}
struct Supertonic3Config {
    // The autoencoder's output.
    struct AEConfig {
        int sampleRate = 0;
        int baseChunkSize = 0;

        friend bool operator==(const AEConfig&, const AEConfig&) = default;
    };
    // The text-to-latent model.
    struct TTLConfig {
        int chunkCompressFactor = 0;
        int latentDim = 0;

        friend bool operator==(const TTLConfig&, const TTLConfig&) = default;
    };

    AEConfig ae;
    TTLConfig ttl;

    friend bool operator==(const Supertonic3Config&, const Supertonic3Config&) = default;

    // 44100 Hz in chunks of 512 samples; latents compressed by 6, 24 wide.
    static constexpr Supertonic3Config defaults() {
        return {{Supertonic3Constants::sampleRate, Supertonic3Constants::baseChunkSize},
                {Supertonic3Constants::chunkCompressFactor, Supertonic3Constants::latentDim}};
    }

    // Reads the text of a "tts.json". All four values are required, each a
    // whole number from 1 to 2147483647 (a zero or negative one could only
    // divide by zero later); other keys at any level are ignored. Throws
    // std::runtime_error naming the fault, and no partial value is made.
    static Supertonic3Config decode(std::string_view json);
    // The same two-level object, with the same keys.
    std::string encoded() const;
};

} // namespace kestrune
