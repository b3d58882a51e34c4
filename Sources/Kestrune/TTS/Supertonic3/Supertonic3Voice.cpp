/*
 * Translates voices to their short names and back, and derives a voice's style file path from the
 * same name. A new voice needs a case in the switch and an entry in allSupertonic3Voices, which
 * the lookup from text searches.
 */
#include "Supertonic3Voice.h"

#include "Kestrune/Shared/RawValueSupport.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

namespace kestrune {

std::string_view toRawValue(Supertonic3Voice voice) {
    switch (voice) {
    case Supertonic3Voice::f1:
        return "F1";
    case Supertonic3Voice::f2:
        return "F2";
    case Supertonic3Voice::f3:
        return "F3";
    case Supertonic3Voice::f4:
        return "F4";
    case Supertonic3Voice::f5:
        return "F5";
    case Supertonic3Voice::m1:
        return "M1";
    case Supertonic3Voice::m2:
        return "M2";
    case Supertonic3Voice::m3:
        return "M3";
    case Supertonic3Voice::m4:
        return "M4";
    case Supertonic3Voice::m5:
        return "M5";
    }
    return "";
}

std::optional<Supertonic3Voice> supertonic3VoiceFromRawValue(std::string_view rawValue) {
    return enumFromRawValue(allSupertonic3Voices, rawValue);
}

std::optional<Supertonic3Voice> supertonic3VoiceFromName(std::string_view name) {
    // Only the input is changed, which works because the raw values are all upper case.
    return supertonic3VoiceFromRawValue(UnicodeText::uppercased(name));
}

std::string fileName(Supertonic3Voice voice) {
    // m3 gives "voice_styles/M3.json".
    return "voice_styles/" + std::string(toRawValue(voice)) + ".json";
}

} // namespace kestrune
