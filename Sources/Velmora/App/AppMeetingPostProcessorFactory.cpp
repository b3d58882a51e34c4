#include "AppMeetingPostProcessorFactory.h"

#include "Velmora/Models/AppState.h"
#include "VelmoraCore/Configuration/Preferences/AppPreferences.h"
#include "VelmoraCore/Configuration/Providers/CloudProviderConsent.h"
#include "VelmoraCore/Services/Meetings/MeetingCaptureStore.h"
#include "VelmoraCore/Services/Meetings/MeetingEntityExtractionPipeline.h"
#include "VelmoraCore/Services/Meetings/MeetingLivePostProcessor.h"
#include "VelmoraCore/Services/Meetings/MeetingSummarizationPipeline.h"
#include "VelmoraCore/Services/Text/TextProcessingOptions.h"
#include "VelmoraCore/Transcription/TranscriptionLanguageResolver.h"

#include <stdexcept>

namespace velmora {

MeetingLiveCaptureSession::PostProcessorFactory
makeAppMeetingPostProcessorFactory(QPointer<AppState> appState,
                                   std::shared_ptr<UserDefaultsStore> defaults) {
    return [appState, defaults](const QUuid&) -> std::shared_ptr<MeetingLivePostProcessor> {
        if (!appState) {
            return nullptr;
        }
        const AppPreferences preferences(defaults);
        MeetingLivePostProcessor::TranscriptionSettings settings{
            .language =
                TranscriptionLanguageResolver::resolvedLanguage(preferences.selectedLanguage()),
            .backendDisplayName = appState->currentFileTranscriptionBackendDisplayName(),
            .modelName = appState->currentFileTranscriptionModelName(),
            .processingOptions = TextProcessingOptions::fromUserDefaults(*defaults),
        };
        const QPointer<AppState> state = appState;
        return std::make_shared<MeetingLivePostProcessor>(
            MeetingCaptureStore::shared(),
            [state] {
                if (!state) {
                    throw std::runtime_error("The application is shutting down.");
                }
                return state->makeAudioFileTranscriptionCoordinator();
            },
            MeetingSummarizationPipeline(),
            MeetingEntityExtractionPipeline(CloudProviderConsent(preferences)),
            std::move(settings));
    };
}

} // namespace velmora
