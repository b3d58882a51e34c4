/*
 * Collects the settings, the build's capabilities and the caller's engine and model state into one
 * plain value. The backend rules then work from that snapshot without reading preferences
 * themselves, so a later settings change needs a new snapshot.
 */
#include "TranscriptionBackendResolutionInputs.h"

#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Engines/TranscriptionLanguageResolver.h"
#include "VelmoraCore/Preferences/AppPreferences.h"

namespace velmora {

TranscriptionBackendResolutionInputs
TranscriptionBackendResolutionInputs::current(const AppPreferences& preferences,
                                              std::optional<double> bestDownloadedWhisperAccuracy,
                                              LocalEngines localEngines) {
    // Hosted transcription needs both the build's capability and the user's setting; the setting
    // is not consulted when the build lacks the capability. Designated initializers must follow
    // the order in which the struct declares its fields.
    return {
        .appleSpeechAvailable = localEngines.appleSpeechAvailable,
        .bestDownloadedWhisperAccuracy = bestDownloadedWhisperAccuracy,
        .parakeetAvailable = localEngines.parakeetAvailable,
        .sessionLanguageIsEnglish =
            TranscriptionLanguageResolver::isEnglishSession(preferences.selectedLanguage()),
        .localOnlyMode = preferences.localOnlyMode(),
        .hostedCloudAvailable =
            AppDistributionTarget::supports(AppDistributionCapability::hostedCloudTranscription) &&
            preferences.dantrelCloudFeatureEnabled(),
    };
}

} // namespace velmora
