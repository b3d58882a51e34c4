/*
 * Holds the choices that depend on the language variant: its text name, model repository, voice
 * folder layout and default voice. They are pure functions without shared state.
 */
#include "KokoroAneVariant.h"

#include "Kestrune/Shared/RawValueSupport.h"
#include "KokoroAneConstants.h"

namespace kestrune {

std::string_view toRawValue(KokoroAneVariant variant) {
    switch (variant) {
    case KokoroAneVariant::english:
        return "english";
    case KokoroAneVariant::mandarin:
        return "mandarin";
    case KokoroAneVariant::japanese:
        return "japanese";
    }
    return "";
}

std::optional<KokoroAneVariant> kokoroAneVariantFromRawValue(std::string_view rawValue) {
    return enumFromRawValue(allKokoroAneVariants, rawValue);
}

Repo repo(KokoroAneVariant variant) {
    switch (variant) {
    case KokoroAneVariant::english:
        return Repo::kokoroAne;
    case KokoroAneVariant::mandarin:
        return Repo::kokoroAneZh;
    case KokoroAneVariant::japanese:
        return Repo::kokoroAneJa;
    }
    // A value outside the enum is treated as English, and defaultVoice() does the same, so
    // repository and voice still match.
    return Repo::kokoroAne;
}

bool useVoicesSubdir(KokoroAneVariant variant) {
    // English is the exception, so a newly added variant gets the sub-folder unless this test is
    // changed.
    return variant != KokoroAneVariant::english;
}

std::string_view defaultVoice(KokoroAneVariant variant) {
    switch (variant) {
    case KokoroAneVariant::english:
        return KokoroAneConstants::defaultVoice;
    case KokoroAneVariant::mandarin:
        return KokoroAneConstants::defaultVoiceMandarin;
    case KokoroAneVariant::japanese:
        return KokoroAneConstants::defaultVoiceJapanese;
    }
    return KokoroAneConstants::defaultVoice;
}

} // namespace kestrune
