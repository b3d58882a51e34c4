/*
 * Maps each language pack to its raw name, its layer count and its repository folder. The raw name
 * is the base of the rest: parsing matches against it and the folder is built from it, so changing
 * one string changes both the accepted input and the path.
 */
#include "PocketTtsLanguage.h"

#include "Kestrune/Shared/RawValueSupport.h"

namespace kestrune {

std::string_view toRawValue(PocketTtsLanguage language) {
    switch (language) {
    case PocketTtsLanguage::english:
        return "english";
    case PocketTtsLanguage::french24L:
        return "french_24l";
    case PocketTtsLanguage::german:
        return "german";
    case PocketTtsLanguage::german24L:
        return "german_24l";
    case PocketTtsLanguage::italian:
        return "italian";
    case PocketTtsLanguage::italian24L:
        return "italian_24l";
    case PocketTtsLanguage::portuguese:
        return "portuguese";
    case PocketTtsLanguage::portuguese24L:
        return "portuguese_24l";
    case PocketTtsLanguage::spanish:
        return "spanish";
    case PocketTtsLanguage::spanish24L:
        return "spanish_24l";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "english";
}

std::optional<PocketTtsLanguage> pocketTtsLanguageFromRawValue(std::string_view rawValue) {
    // Searches just the packs listed in allPocketTtsLanguages, so a new enumerator must be added
    // there too.
    return enumFromRawValue(allPocketTtsLanguages, rawValue);
}

std::int64_t transformerLayers(PocketTtsLanguage language) {
    switch (language) {
    case PocketTtsLanguage::french24L:
    case PocketTtsLanguage::german24L:
    case PocketTtsLanguage::italian24L:
    case PocketTtsLanguage::portuguese24L:
    case PocketTtsLanguage::spanish24L:
        return 24;
    case PocketTtsLanguage::english:
    case PocketTtsLanguage::german:
    case PocketTtsLanguage::italian:
    case PocketTtsLanguage::portuguese:
    case PocketTtsLanguage::spanish:
        return 6;
    }
    return 6;
}

std::string repoSubdirectory(PocketTtsLanguage language) {
    return "v2.1/" + std::string(toRawValue(language));
}

} // namespace kestrune
