/*
 * Pairs the model the catalogue recommends for a machine with a profile that lists it, and words
 * both for display.
 */
#include "FirstModelRecommendation.h"

#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"

namespace velmora {

FirstModelRecommendation
FirstModelRecommendation::forMachine(const SystemCapabilityProfile& machine) {
    const WhisperModel model = WhisperModelCatalog::recommendedFirstModel(machine);
    return {
        .model = model,
        .profile = LocalModelProfile::profile(model.id).value_or(LocalModelProfile::balanced()),
    };
}

QString FirstModelRecommendation::modelNameWithSize() const {
    return WhisperModelCatalog::nameWithSize(model);
}

WhisperModel FirstModelRecommendation::modelToDownload(const LocalModelProfile& candidate) const {
    // Profiles are matched by id. The recommended profile returns the stored model and not its own
    // preferred one, because the two can differ.
    return candidate.id == profile.id ? model : candidate.preferredModel();
}

QString FirstModelRecommendation::profileUses(const LocalModelProfile& profile,
                                              const WhisperModel& model) {
    return profile.name + QStringLiteral(" uses ") + WhisperModelCatalog::nameWithSize(model) +
           QStringLiteral(".");
}

} // namespace velmora
