#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The PocketTTS language packs of the model repository.
enum class PocketTtsLanguage {
    english,
    french24L,
    german,
    german24L,
    italian,
    italian24L,
    portuguese,
    portuguese24L,
    spanish,
    spanish24L,
};

inline constexpr std::array allPocketTtsLanguages{
    PocketTtsLanguage::english,    PocketTtsLanguage::french24L,     PocketTtsLanguage::german,
    PocketTtsLanguage::german24L,  PocketTtsLanguage::italian,       PocketTtsLanguage::italian24L,
    PocketTtsLanguage::portuguese, PocketTtsLanguage::portuguese24L, PocketTtsLanguage::spanish,
    PocketTtsLanguage::spanish24L,
};

// "english", "french_24l", "german", "german_24l", ...
std::string_view toRawValue(PocketTtsLanguage language);
// Exact, case-sensitive match of the raw values.
std::optional<PocketTtsLanguage> pocketTtsLanguageFromRawValue(std::string_view rawValue);

// Layers of the pack's flow language model (6, or 24 for the "_24l"
// packs), and so the number of key-value caches its models carry.
std::int64_t transformerLayers(PocketTtsLanguage language);

// The pack's folder in the repository: "v2.1/" + the raw value.
std::string repoSubdirectory(PocketTtsLanguage language);

} // namespace kestrune
