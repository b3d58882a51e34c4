/*
 * Maps each model stage to its text name and to its model folder name, and a text name back to the
 * stage. The views point to constants, so callers need not keep anything alive for them.
 */
#include "KokoroAneStage.h"

#include "Kestrune/ModelNamesTTS.h"
#include "Kestrune/Shared/RawValueSupport.h"

namespace kestrune {

std::string_view toRawValue(KokoroAneStage stage) {
    switch (stage) {
    case KokoroAneStage::albert:
        return "albert";
    case KokoroAneStage::postAlbert:
        return "postAlbert";
    case KokoroAneStage::alignment:
        return "alignment";
    case KokoroAneStage::prosody:
        return "prosody";
    case KokoroAneStage::noise:
        return "noise";
    case KokoroAneStage::vocoder:
        return "vocoder";
    case KokoroAneStage::tail:
        return "tail";
    }
    // All enumerators return above; this is reached just for a value cast from outside the enum,
    // such as 9.
    return "";
}

std::optional<KokoroAneStage> kokoroAneStageFromRawValue(std::string_view rawValue) {
    // The search runs over allKokoroAneStages, so a new stage must be added to that array as well
    // as to both switches.
    return enumFromRawValue(allKokoroAneStages, rawValue);
}

std::string_view bundleName(KokoroAneStage stage) {
    namespace names = ModelNames::KokoroAne;
    switch (stage) {
    case KokoroAneStage::albert:
        return names::albert;
    case KokoroAneStage::postAlbert:
        return names::postAlbert;
    case KokoroAneStage::alignment:
        return names::alignment;
    case KokoroAneStage::prosody:
        return names::prosody;
    case KokoroAneStage::noise:
        return names::noise;
    case KokoroAneStage::vocoder:
        return names::vocoder;
    case KokoroAneStage::tail:
        return names::tail;
    }
    return "";
}

} // namespace kestrune
