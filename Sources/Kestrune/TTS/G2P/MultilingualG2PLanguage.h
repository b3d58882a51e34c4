#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The languages of the multilingual grapheme-to-phoneme model; the raw value
// is the model's language code.
enum class MultilingualG2PLanguage {
    americanEnglish,
    britishEnglish,
    spanish,
    french,
    hindi,
    italian,
    japanese,
    brazilianPortuguese,
    mandarinChinese,
};

inline constexpr std::array allMultilingualG2PLanguages{
    MultilingualG2PLanguage::americanEnglish, MultilingualG2PLanguage::britishEnglish,
    MultilingualG2PLanguage::spanish,         MultilingualG2PLanguage::french,
    MultilingualG2PLanguage::hindi,           MultilingualG2PLanguage::italian,
    MultilingualG2PLanguage::japanese,        MultilingualG2PLanguage::brazilianPortuguese,
    MultilingualG2PLanguage::mandarinChinese,
};

// "eng-us", "eng-uk", "spa", "fra", "hin", "ita", "jpn", "por-bz", "cmn".
std::string_view toRawValue(MultilingualG2PLanguage language);
// Exactly the nine codes.
std::optional<MultilingualG2PLanguage> multilingualG2PLanguageFromRawValue(std::string_view code);
// The model code (the raw value).
std::string_view charsiuCode(MultilingualG2PLanguage language);
// The prompt put before a word: "<" + code + ">: ".
std::string prefix(MultilingualG2PLanguage language);
// The language of a Kokoro voice, from its first two characters compared
// exactly ("af_heart" is American English, "AF_heart" is none).
std::optional<MultilingualG2PLanguage>
multilingualG2PLanguageFromKokoroVoice(std::string_view voice);

} // namespace kestrune
