#pragma once

#include "VelmoraCore/Engines/Selection/LocalModelProfile.h"
#include "VelmoraCore/Engines/Selection/SystemCapabilityProfile.h"
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"

#include <QString>

namespace velmora {

// The first model to download on a machine
// (WhisperModelCatalog::recommendedFirstModel) and the voice-quality profile
// that holds it: what the home, onboarding and the Dictation page all offer,
// under the same name and size.
struct FirstModelRecommendation {
    WhisperModel model{};
    // The first profile listing the model; balanced when none does.
    LocalModelProfile profile{};

    bool operator==(const FirstModelRecommendation&) const = default;

    static FirstModelRecommendation forMachine(const SystemCapabilityProfile& machine);

    // The model's name with its size: "Small (466 MB)".
    QString modelNameWithSize() const;
    // The model a profile's download fetches: the recommended model for
    // the recommended profile, each other profile's preferred model.
    WhisperModel modelToDownload(const LocalModelProfile& candidate) const;
    // Which model a profile uses, said plainly: "Balanced uses Small (466 MB)."
    static QString profileUses(const LocalModelProfile& profile, const WhisperModel& model);
};

} // namespace velmora
