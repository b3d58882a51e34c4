#pragma once

#include <algorithm>
#include <array>
#include <string_view>

// The fixed numbers of the Supertonic-3 engine.
namespace kestrune::Supertonic3Constants {

// The model geometry that tts.json normally repeats.
inline constexpr int sampleRate = 44100;
inline constexpr int baseChunkSize = 512;
inline constexpr int chunkCompressFactor = 6;
inline constexpr int latentDim = 24;

// Voice styles: "style_ttl" is [1, 50, 256], "style_dp" [1, 8, 16].
inline constexpr int ttlStyleTokens = 50;
inline constexpr int ttlStyleDim = 256;
inline constexpr int dpStyleTokens = 8;
inline constexpr int dpStyleDim = 16;
inline constexpr int textEmbDim = 256;
// Positions of every character-id row the models read.
inline constexpr int textTFixed = 128;

// What synthesis uses when the caller has no preference.
inline constexpr int defaultTotalSteps = 8;
inline constexpr float defaultSpeed = 1.05F;
// Seconds of silence between two chunks.
inline constexpr float defaultSilenceDuration = 0.3F;

// Longest chunk, in characters.
inline constexpr int maxChunkLengthLatin = 70;
inline constexpr int maxChunkLengthCJK = 57;

// English, Korean and Japanese first, then the rest alphabetically, "na"
// last. Error messages list them in this order.
inline constexpr std::array<std::string_view, 32> availableLanguages{
    "en", "ko", "ja", "ar", "bg", "cs", "da", "de", "el", "es", "et", "fi", "fr", "hi", "hr", "hu",
    "id", "it", "lt", "lv", "nl", "pl", "pt", "ro", "ru", "sk", "sl", "sv", "tr", "uk", "vi", "na"};
// The languages chunked at maxChunkLengthCJK.
inline constexpr std::array<std::string_view, 2> cjkLanguages{"ko", "ja"};

// Exact, case-sensitive membership tests.
constexpr bool isAvailableLanguage(std::string_view code) {
    return std::ranges::find(availableLanguages, code) != availableLanguages.end();
}
constexpr bool isCJKLanguage(std::string_view code) {
    return std::ranges::find(cjkLanguages, code) != cjkLanguages.end();
}

} // namespace kestrune::Supertonic3Constants
