/*
 * Maps the languages to model codes and voice letters, and back again. Both reverse lookups walk
 * the array of all languages and compare against the forward switch, so each pairing is written
 * once. A new language must therefore join the enum, that array and both switches, or the lookups
 * will not find it.
 */
#include "MultilingualG2PLanguage.h"

#include "Kestrune/Shared/Text/UnicodeText.h"

namespace kestrune {

namespace {

// The first letter of the Kokoro voices of each language; the second is
// "f" or "m".
char voiceLetter(MultilingualG2PLanguage language) {
    switch (language) {
    case MultilingualG2PLanguage::americanEnglish:
        return 'a';
    case MultilingualG2PLanguage::britishEnglish:
        return 'b';
    case MultilingualG2PLanguage::spanish:
        return 'e';
    case MultilingualG2PLanguage::french:
        return 'f';
    case MultilingualG2PLanguage::hindi:
        return 'h';
    case MultilingualG2PLanguage::italian:
        return 'i';
    case MultilingualG2PLanguage::japanese:
        return 'j';
    case MultilingualG2PLanguage::brazilianPortuguese:
        return 'p';
    case MultilingualG2PLanguage::mandarinChinese:
        return 'z';
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return '\0';
}

} // namespace

std::string_view toRawValue(MultilingualG2PLanguage language) {
    switch (language) {
    case MultilingualG2PLanguage::americanEnglish:
        return "eng-us";
    case MultilingualG2PLanguage::britishEnglish:
        return "eng-uk";
    case MultilingualG2PLanguage::spanish:
        return "spa";
    case MultilingualG2PLanguage::french:
        return "fra";
    case MultilingualG2PLanguage::hindi:
        return "hin";
    case MultilingualG2PLanguage::italian:
        return "ita";
    case MultilingualG2PLanguage::japanese:
        return "jpn";
    case MultilingualG2PLanguage::brazilianPortuguese:
        return "por-bz";
    case MultilingualG2PLanguage::mandarinChinese:
        return "cmn";
    }
    return {};
}

std::optional<MultilingualG2PLanguage> multilingualG2PLanguageFromRawValue(std::string_view code) {
    for (const MultilingualG2PLanguage language : allMultilingualG2PLanguages) {
        // The comparison is exact, so "ENG-US" or an empty code matches nothing.
        if (toRawValue(language) == code) {
            return language;
        }
    }
    return std::nullopt;
}

std::string_view charsiuCode(MultilingualG2PLanguage language) {
    return toRawValue(language);
}

std::string prefix(MultilingualG2PLanguage language) {
    // French gives "<fra>: ", with the trailing space, so the word can be appended directly.
    return "<" + std::string(toRawValue(language)) + ">: ";
}

std::optional<MultilingualG2PLanguage>
multilingualG2PLanguageFromKokoroVoice(std::string_view voice) {
    const std::vector<std::string> characters = UnicodeText::graphemeClusters(voice);
    // The count is tested first because the later tests index the first two characters. The size
    // of the first one is in bytes, so a letter such as "é", or one with a combining mark, is
    // refused here and the single-byte comparison below sees the whole character.
    if (characters.size() < 2 || characters[0].size() != 1 ||
        (characters[1] != "f" && characters[1] != "m")) {
        return std::nullopt;
    }
    for (const MultilingualG2PLanguage language : allMultilingualG2PLanguages) {
        if (characters[0][0] == voiceLetter(language)) {
            return language;
        }
    }
    return std::nullopt;
}

} // namespace kestrune
