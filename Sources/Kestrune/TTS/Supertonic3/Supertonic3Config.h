#pragma once

namespace kestrune {

// The audio and latent layout of the Supertonic-3 models.
struct Supertonic3Config {
    // The autoencoder's output.
    struct Ae {
        int sampleRate = 0;
        int baseChunkSize = 0;

        friend bool operator==(const Ae&, const Ae&) = default;
    };
    // The text-to-latent model.
    struct Ttl {
        int chunkCompressFactor = 0;
        int latentDim = 0;

        friend bool operator==(const Ttl&, const Ttl&) = default;
    };

    Ae ae;
    Ttl ttl;

    friend bool operator==(const Supertonic3Config&, const Supertonic3Config&) = default;

    // 44100 Hz in chunks of 512 samples; latents compressed by 6, 24 wide.
    static constexpr Supertonic3Config defaults() { return {{44100, 512}, {6, 24}}; }
};

} // namespace kestrune
