#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestrune {

// A voice ready for synthesis: its two style tensors flattened in row-major
// order. "style_ttl" conditions the text encoder and the vector estimator,
// "style_dp" the duration predictor.
struct Supertonic3VoiceStyle {
    // The style file's name without its extension ("F1").
    std::string name;
    std::vector<float> ttlValues;
    // Always [1, 50, 256].
    std::vector<int> ttlDims;
    std::vector<float> dpValues;
    // Always [1, 8, 16].
    std::vector<int> dpDims;

    friend bool operator==(const Supertonic3VoiceStyle&, const Supertonic3VoiceStyle&) = default;

    // Reads a voice-style file. Throws Supertonic3Error::voiceStyleLoadFailed
    // with the path when it cannot be read or decoded ("decode: ..."), and
    // voiceStyleShapeMismatch when the dims of "style_ttl", then of
    // "style_dp", are not the expected ones. The number of values is not
    // compared with the dims.
    static Supertonic3VoiceStyle load(const std::filesystem::path& file);
};

} // namespace kestrune
