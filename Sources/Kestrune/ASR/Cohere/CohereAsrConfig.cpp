/*
 * Supplies per-language data and the decoder prompt for the recognizer. One switch holds the code,
 * English name and tag token of each language, and the small accessors read from it, so these
 * three cannot drift apart between functions. Lookup by code goes through allLanguages instead, so
 * a new language needs an entry there as well as a case in the switch.
 */
#include "CohereAsrConfig.h"

#include "Kestrune/Shared/RawValueSupport.h"

namespace kestrune {
namespace {

using Language = CohereAsrConfig::Language;

struct LanguageFacts {
    // These views point at string literals, so they stay valid after the struct is gone.
    std::string_view rawValue;
    std::string_view englishName;
    std::int32_t tokenId;
};

constexpr LanguageFacts facts(Language language) {
    switch (language) {
    case Language::english:
        return {"en", "English", 62};
    case Language::french:
        return {"fr", "French", 69};
    case Language::german:
        return {"de", "German", 76};
    case Language::spanish:
        return {"es", "Spanish", 169};
    case Language::italian:
        return {"it", "Italian", 97};
    case Language::portuguese:
        return {"pt", "Portuguese", 149};
    case Language::dutch:
        return {"nl", "Dutch", 60};
    case Language::polish:
        return {"pl", "Polish", 148};
    case Language::greek:
        return {"el", "Greek", 77};
    case Language::arabic:
        return {"ar", "Arabic", 28};
    case Language::japanese:
        return {"ja", "Japanese", 98};
    case Language::chinese:
        return {"zh", "Chinese", 50};
    case Language::vietnamese:
        return {"vi", "Vietnamese", 194};
    case Language::korean:
        return {"ko", "Korean", 110};
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; it yields
    // empty names and token 0.
    return {"", "", 0};
}

} // namespace

std::string_view toRawValue(Language language) {
    return facts(language).rawValue;
}

std::optional<Language> cohereLanguageFromRawValue(std::string_view rawValue) {
    return enumFromRawValue(CohereAsrConfig::allLanguages, rawValue);
}

std::string_view englishName(Language language) {
    return facts(language).englishName;
}

std::int32_t tokenId(Language language) {
    return facts(language).tokenId;
}

CohereAsrConfig::PromptSequence promptSequence(Language language) {
    using Tokens = CohereAsrConfig::SpecialTokens;
    const std::int32_t tag = tokenId(language);
    // The order is fixed and the language tag fills two adjacent slots. French gives 13764, 7, 4,
    // 16, 69, 69, 5, 9, 11, 13. Dropping an entry would still compile and leave a trailing 0 in
    // the array, so the count must be kept at promptLength.
    return {Tokens::wordBoundary,
            Tokens::startOfContext,
            Tokens::startToken,
            Tokens::emoUndefined,
            tag,
            tag,
            Tokens::pnc,
            Tokens::noitn,
            Tokens::notimestamp,
            Tokens::nodiarize};
}

} // namespace kestrune
