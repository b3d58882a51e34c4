/*
 * Gathers preferences, platform support and model state into one snapshot for choosing a backend,
 * without choosing one itself.
 */
#include "TranscriptionBackendResolutionInputs.h"

#include "ParakeetSupport.h"
#include "TranscriptionBackendRuntimeSupport.h"
#include "VelmoraCore/Configuration/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Configuration/Preferences/AppPreferences.h"
#include "VelmoraCore/Transcription/TranscriptionLanguageResolver.h"

namespace velmora {

TranscriptionBackendResolutionInputs
TranscriptionBackendResolutionInputs::current(const AppPreferences& preferences,
                                              std::optional<double> bestDownloadedWhisperAccuracy,
                                              bool parakeetModelDownloaded) {
    // Designated initializers must follow the order in which the struct declares its fields.
    // Local-only mode is passed on as a separate fact: it does not turn hostedCloudAvailable off
    // here, so whoever uses the snapshot has to weigh both. Hosted cloud needs the distribution's
    // support as well as the user's setting.
    return {
        .appleSpeechAvailable =
            TranscriptionBackendRuntimeSupport::platformSpeechRecognizerAvailable(),
        .bestDownloadedWhisperAccuracy = bestDownloadedWhisperAccuracy,
        .parakeetAvailable = ParakeetSupport::isAppleSilicon() && parakeetModelDownloaded,
        .sessionLanguageIsEnglish =
            TranscriptionLanguageResolver::isEnglishSession(preferences.selectedLanguage()),
        .localOnlyMode = preferences.localOnlyMode(),
        .hostedCloudAvailable =
            AppDistributionTarget::supports(AppDistributionCapability::hostedCloudTranscription) &&
            preferences.dantrelCloudFeatureEnabled(),
    };
}

} // namespace velmora
