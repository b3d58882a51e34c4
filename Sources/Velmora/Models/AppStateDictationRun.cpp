// The ports and listener of the dictation run over this state's services and
// settings: every port holds the state weakly.

#include "AppStateLog.h"
#include "AppStateParts.h"
#include "VelmoraCore/Engines/SpeakerTurnLabeller.h"
#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Engines/TranscriptionLanguageResolver.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/Agent/AgentExecutor.h"
#include "VelmoraCore/Enhancement/Agent/CommandModeManager.h"
#include "VelmoraCore/Text/InitialPromptBuilder.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"

#include <QPointer>

namespace velmora {
namespace {

namespace fs = std::filesystem;

QCoro::Task<DictationRun::CommandEnhancement>
enhanceCommandInstructionWhileAlive(QPointer<AppState> state, QString text,
                                    std::optional<AccessibilityContextCapture> context,
                                    TranscriptionMode mode) {
    if (!state) {
        co_return DictationRun::CommandEnhancement::failed(RecordingFailure::generic(
            QStringLiteral("Command mode is unavailable right now."), std::nullopt));
    }
    QCoro::Task<InstructionRewrite> asking =
        state->enhancer().rewriteInstruction(std::move(text), std::move(context), std::move(mode));
    co_return DictationRun::CommandEnhancement::from(co_await std::move(asking));
}

QCoro::Task<bool> confirmAgentActionWhileAlive(QPointer<AppState> state, AgentAction action) {
    if (!state) {
        co_return false;
    }
    QCoro::Task<bool> asking = state->showAgentConfirmation(std::move(action));
    co_return co_await std::move(asking);
}

} // namespace

std::unique_ptr<DictationRun> AppState::Parts::makeDictationRun() {
    const QPointer<AppState> state(&owner_);
    CommandModeManager* const commandModeManager = &commandModeManager_;
    AgentExecutor* const agentExecutor = &agentExecutor_;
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
    ports.labelSpeakers = [](fs::path audioURL, QString text, QList<TranscriptionSegment> segments,
                             std::stop_token stop) {
        return SpeakerTurnLabeller::label(std::move(audioURL), std::move(text), std::move(segments),
                                          std::move(stop));
    };

    ports.processCommand = [commandModeManager](QString instruction,
                                                CommandModeManager::Transform transform,
                                                std::stop_token stop) {
        return commandModeManager->processCommand(std::move(instruction), std::move(transform),
                                                  std::move(stop));
    };
    ports.enhanceCommand = [state](QString text, std::optional<AccessibilityContextCapture> context,
                                   TranscriptionMode mode) {
        return enhanceCommandInstructionWhileAlive(state, std::move(text), std::move(context),
                                                   std::move(mode));
    };

    ports.parseAgentAction = [agentExecutor](const QString& text) {
        return agentExecutor->parseCommand(text);
    };
    ports.confirmAgentAction = [state](AgentAction action) {
        return confirmAgentActionWhileAlive(state, std::move(action));
    };
    ports.executeAgentAction = [agentExecutor](AgentAction action) {
        return agentExecutor->execute(std::move(action));
    };

    DictationRun::Listener listener;
    listener.speakerLabellingFailed = [](const QString& reason) {
        qCCritical(lcAppState, "Diarization failed, using plain text: %s", qUtf8Printable(reason));
    };
    return std::make_unique<DictationRun>(std::move(ports), std::move(listener));
}

} // namespace velmora
