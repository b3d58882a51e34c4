#pragma once

#include "Script.h"

#include <array>
#include <optional>
#include <string_view>

namespace kestrune {

// A language a caller may name for the multilingual recognizer; the raw
// value is its two-letter ISO 639-1 code.
enum class Language {
    english,
    spanish,
    french,
    german,
    italian,
    portuguese,
    romanian,
    dutch,
    danish,
    swedish,
    finnish,
    hungarian,
    estonian,
    latvian,
    lithuanian,
    maltese,
    polish,
    czech,
    slovak,
    slovenian,
    croatian,
    bosnian,
    russian,
    ukrainian,
    belarusian,
    bulgarian,
    serbian,
    greek,
};

inline constexpr std::array allLanguages{
    Language::english,    Language::spanish,    Language::french,     Language::german,
    Language::italian,    Language::portuguese, Language::romanian,   Language::dutch,
    Language::danish,     Language::swedish,    Language::finnish,    Language::hungarian,
    Language::estonian,   Language::latvian,    Language::lithuanian, Language::maltese,
    Language::polish,     Language::czech,      Language::slovak,     Language::slovenian,
    Language::croatian,   Language::bosnian,    Language::russian,    Language::ukrainian,
    Language::belarusian, Language::bulgarian,  Language::serbian,    Language::greek,
};

std::string_view toRawValue(Language language);
// Exact, case-sensitive match of the codes; nothing for any other text.
std::optional<Language> languageFromRawValue(std::string_view rawValue);

// The script the language's word pieces are written in (Serbian: Cyrillic).
Script script(Language language);

} // namespace kestrune
