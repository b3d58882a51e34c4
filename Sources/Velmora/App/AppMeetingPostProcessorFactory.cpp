/*
 * Returns a lambda that assembles a new meeting post-processor at each call from the settings and
 * the application state as they are at that moment. The state is held weakly and checked twice:
 * when the lambda runs, and again when the post-processor asks for a transcription coordinator,
 * because the state may go away between the two. The summary and entity pipelines share one
 * language model client and start from the same consent.
 */
#include "AppMeetingPostProcessorFactory.h"

#include "Velmora/Models/AppState.h"
#include "VelmoraCore/Engines/TranscriptionLanguageResolver.h"
#include "VelmoraCore/Meetings/Capture/MeetingLivePostProcessor.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Meetings/Summaries/MeetingEntityExtractionPipeline.h"
#include "VelmoraCore/Meetings/Summaries/MeetingLanguageModelClient.h"
#include "VelmoraCore/Meetings/Summaries/MeetingSummarizationPipeline.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Text/TextProcessingOptions.h"

#include <stdexcept>

namespace velmora {

MeetingLiveCaptureSession::PostProcessorFactory makeAppMeetingPostProcessorFactory(
    QPointer<AppState> appState, std::shared_ptr<UserDefaultsStore> defaults,
    MeetingCaptureStore& meetingStore, ProviderHTTPTransport& transport) {
    // The store and the transport are captured by reference, so both must outlive every call of
    // the returned factory; the settings store is kept alive by the shared pointer.
    return [appState, defaults, &meetingStore,
            &transport](const QUuid&) -> std::shared_ptr<MeetingLivePostProcessor> {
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
        // A separate weak copy for the inner lambda, so that a post-processor still waiting to
        // transcribe does not keep the application state alive.
        const QPointer<AppState> state = appState;
        const CloudProviderConsent consent(preferences);
        const auto languageModel =
            std::make_shared<const MeetingLanguageModelClient>(transport, defaults);
        return std::make_shared<MeetingLivePostProcessor>(
            meetingStore,
            [state] {
                // The state can be destroyed after the post-processor was made. There is no
                // coordinator to return then, so the step ends with an exception instead of a null
                // dereference.
                if (!state) {
                    throw std::runtime_error("The application is shutting down.");
                }
                return state->makeAudioFileTranscriptionCoordinator();
            },
            MeetingSummarizationPipeline(languageModel, consent),
            MeetingEntityExtractionPipeline(consent, languageModel), std::move(settings));
    };
}

} // namespace velmora
