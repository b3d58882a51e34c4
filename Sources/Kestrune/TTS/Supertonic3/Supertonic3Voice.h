#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The ten built-in voices, five female and five male.
enum class Supertonic3Voice {
    f1,
    f2,
    f3,
    f4,
    f5,
    m1,
    m2,
    m3,
    m4,
    m5,
};

inline constexpr std::array allSupertonic3Voices{
    Supertonic3Voice::f1, Supertonic3Voice::f2, Supertonic3Voice::f3, Supertonic3Voice::f4,
    Supertonic3Voice::f5, Supertonic3Voice::m1, Supertonic3Voice::m2, Supertonic3Voice::m3,
    Supertonic3Voice::m4, Supertonic3Voice::m5,
};

inline constexpr Supertonic3Voice defaultSupertonic3Voice = Supertonic3Voice::m1;

// "F1" ... "M5".
std::string_view toRawValue(Supertonic3Voice voice);
// Exact, case-sensitive match of the raw values: "m3" gives nothing.
std::optional<Supertonic3Voice> supertonic3VoiceFromRawValue(std::string_view rawValue);
// The name upper-cased, then matched: "m3" and "M3" both give m3.
std::optional<Supertonic3Voice> supertonic3VoiceFromName(std::string_view name);
// "voice_styles/F1.json": the style file's path in the repository and in the
// local model folder alike.
std::string fileName(Supertonic3Voice voice);

} // namespace kestrune
