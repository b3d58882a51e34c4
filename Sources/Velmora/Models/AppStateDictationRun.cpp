// The ports and listener of the dictation run over this state's services and
// settings: every port holds the state weakly.

#include "AppStateLog.h"
#include "AppStateParts.h"
#include "VelmoraCore/Engines/SpeakerTurnLabeller.h"
#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Engines/TranscriptionLanguageResolver.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Text/InitialPromptBuilder.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"

#include <QPointer>

namespace velmora {

namespace fs = std::filesystem;

std::unique_ptr<DictationRun> AppState::Parts::makeDictationRun() {
    const QPointer<AppState> state(&owner_);
    DictationRun::Ports ports;
    WhisperModelManager* const modelManager = &modelManager_;
    ports.captureContext = [state] {
        return state ? state->accessibilityContextProvider().captureContext()
                     : AccessibilityContextCapture{};
    };
    ports.recognitionSettings = [state] {
        DictationRun::RecognitionSettings settings;
        if (state) {
            const AppPreferences& preferences = state->preferences();
            settings.language =
                TranscriptionLanguageResolver::resolvedLanguage(preferences.selectedLanguage());
            settings.vocabularyTerms =
                InitialPromptBuilder::learnedVocabularyTerms(*preferences.defaultsPointer());
            settings.localWhisper = state->selectedBackend() == TranscriptionBackend::whisperLocal;
        }
        return settings;
    };
    ports.makeEngine = [state](const std::optional<QString>& prompt) {
        std::shared_ptr<TranscriptionEngine> engine;
        if (state) {
            engine = state->engineChoice().makeDictationEngine(prompt);
        }
        return engine;
    };
    ports.withLocalModelActivity =
        [modelManager](std::function<QCoro::Task<TranscriptionResult>()> transcription) {
            return modelManager->withTranscriptionActivity(std::move(transcription));
        };
    ports.cleanUpSettings = [state]() -> std::optional<DictationRun::CleanUpSettings> {
        if (!state) {
            return std::nullopt;
        }
        const AppPreferences& preferences = state->preferences();
        return DictationRun::CleanUpSettings{
            TextProcessingOptions::fromUserDefaults(*preferences.defaultsPointer()),
            preferences.diarizationEnabled() &&
                state->selectedBackend() == TranscriptionBackend::whisperLocal};
    };
    ports.runSpeakerDiarization = [](fs::path audioURL, QString text,
                                     QList<TranscriptionSegment> segments, std::stop_token stop) {
        return SpeakerTurnLabeller::runSpeakerDiarization(std::move(audioURL), std::move(text),
                                                          std::move(segments), std::move(stop));
    };

    DictationRun::Listener listener;
    listener.speakerLabellingFailed = [](const QString& reason) {
        qCCritical(lcAppState, "Diarization failed, using plain text: %s", qUtf8Printable(reason));
    };
    return std::make_unique<DictationRun>(std::move(ports), std::move(listener));
}

} // namespace velmora
