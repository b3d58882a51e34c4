#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrune::PocketTtsSynthesizer {

// A whole text's speech.
struct SynthesisResult {
    // The samples as a 16-bit mono WAV file at 24 kHz, normalised.
    std::vector<std::uint8_t> audio;
    // Mono samples at 24,000 Hz.
    std::vector<float> samples;
    // Generated frames (1,920 samples each before post-processing).
    std::int64_t frameCount = 0;
    // The step at which end of speech was detected; whole-text synthesis
    // leaves it absent.
    std::optional<std::int64_t> eosStep;
};

} // namespace kestrune::PocketTtsSynthesizer
