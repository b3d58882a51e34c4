// The ports and listener of the dictation run over this state's services and
// settings: every port holds the state weakly, and the routing steps act on
// this state only while their dictation's session is still the current one.

#include "AppStateLog.h"
#include "AppStateParts.h"
#include "VelmoraCore/Engines/SpeakerTurnLabeller.h"
#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Engines/TranscriptionLanguageResolver.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/Agent/AgentExecutor.h"
#include "VelmoraCore/Enhancement/Agent/CommandModeManager.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Text/InitialPromptBuilder.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"
#include "VelmoraCore/Text/SmartCapitalization.h"
#include "VelmoraCore/Text/TextProcessor.h"

#include <QPointer>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The state, when it exists and the session is still current.
AppState* current(const QPointer<AppState>& state, quint64 session) {
    return state && state->recording().liveTranscriptionSessionGate().isCurrent(session)
               ? state.data()
               : nullptr;
}

QCoro::Task<QString> enhanceInSession(QPointer<AppState> state, quint64 session, QString text,
                                      TranscriptionMode mode) {
    AppState* const live = current(state, session);
    if (!live) {
        co_return text;
    }
    QCoro::Task<QString> rewriting =
        live->enhancer().enhanceWithAI(std::move(text), std::move(mode), {.live = session});
    co_return co_await std::move(rewriting);
}

QCoro::Task<QString> translateInSession(QPointer<AppState> state, quint64 session, QString text,
                                        std::optional<QString> detectedLanguage,
                                        TranscriptionMode mode) {
    AppState* const live = current(state, session);
    if (!live) {
        throw CancellationError();
    }
    QCoro::Task<QString> translating = live->translator().applyTranslationIfNeeded(
        std::move(text), std::move(detectedLanguage), std::move(mode));
    co_return co_await std::move(translating);
}

QCoro::Task<> agentInSession(QPointer<AppState> state, quint64 session, QString text,
                             fs::path audioURL, std::stop_token stop) {
    if (AppState* const live = current(state, session)) {
        QCoro::Task<> agent =
            live->dictationCompletion().finishAgent(std::move(text), std::move(audioURL), stop);
        co_await std::move(agent);
    }
}

QCoro::Task<> commandInSession(QPointer<AppState> state, quint64 session, QString text,
                               TranscriptionMode mode, fs::path audioURL, std::stop_token stop) {
    if (AppState* const live = current(state, session)) {
        QCoro::Task<> command = live->dictationCompletion().finishCommand(
            std::move(text), std::move(mode), std::move(audioURL), stop);
        co_await std::move(command);
    }
}

QCoro::Task<> nothingToFinish() {
    co_return;
}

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
    ports.runSpeakerDiarization = [](fs::path audioURL, QString text,
                                     QList<TranscriptionSegment> segments, std::stop_token stop) {
        return SpeakerTurnLabeller::runSpeakerDiarization(std::move(audioURL), std::move(text),
                                                          std::move(segments), std::move(stop));
    };
    ports.enhance = [state](quint64 session, QString text, TranscriptionMode mode) {
        return enhanceInSession(state, session, std::move(text), std::move(mode));
    };
    ports.translate = [state](quint64 session, QString text, std::optional<QString> language,
                              TranscriptionMode mode) {
        return translateInSession(state, session, std::move(text), std::move(language),
                                  std::move(mode));
    };
    ports.applyOutputFormat = [state](const QString& text) {
        return state ? TextProcessor::applyOutputFormat(text, state->preferences().outputFormat())
                     : text;
    };
    ports.handleAgentMode = [state](quint64 session, QString text, fs::path audioURL,
                                    std::stop_token stop) {
        return agentInSession(state, session, std::move(text), std::move(audioURL),
                              std::move(stop));
    };
    ports.handleCommandMode = [state](quint64 session, QString text, TranscriptionMode mode,
                                      fs::path audioURL, std::stop_token stop) {
        return commandInSession(state, session, std::move(text), std::move(mode),
                                std::move(audioURL), std::move(stop));
    };
    ports.completeStandard = [state](quint64 session,
                                     DictationRun::StandardCompletionRequest request,
                                     std::stop_token stop) {
        AppState* const live = current(state, session);
        return live ? live->parts_->completion_.finishStandard(std::move(request), std::move(stop))
                    : nothingToFinish();
    };

    ports.appendToRunningNotes = [state](const QString& text) {
        return state && state->parts_->completion_.appendToRunningNotes(text);
    };
    ports.captureInsertionContext = [state] {
        return state ? state->parts_->captureInsertionContext() : DictationRun::InsertionContext{};
    };
    ports.applySmartCapitalization = [](const QString& text,
                                        const std::optional<QString>& existingFieldText) {
        return SmartCapitalization::apply(text, existingFieldText);
    };
    ports.insertText = [state](const QString& text, bool autoPaste, bool submitAfterInsertion,
                               const std::optional<TextInsertionTargetSnapshot>& originalTarget,
                               const std::optional<TextInsertionTargetSnapshot>& currentTarget) {
        return state ? state->parts_->insertForStandardOutput(text, autoPaste, submitAfterInsertion,
                                                              originalTarget, currentTarget)
                     : TextInsertionPlan::none();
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
    listener.rawTranscription = [state](quint64 session, const QString& text) {
        if (AppState* const live = current(state, session)) {
            live->setRawTranscription(text);
        }
    };
    listener.processingStage = [state](quint64 session, const std::optional<QString>& stage) {
        if (AppState* const live = current(state, session)) {
            live->setProcessingStage(stage);
        }
    };
    listener.enhancing = [state](quint64 session, bool enhancing) {
        if (AppState* const live = current(state, session)) {
            live->setIsEnhancing(enhancing);
        }
    };
    listener.completionSummary = [state](const QString& title,
                                         const std::optional<QString>& detail) {
        if (state) {
            state->setCompletionTitle(title);
            state->setCompletionDetail(detail);
        }
    };
    listener.clearOriginalTarget = [state] {
        if (state) {
            state->parts_->outputTargetMemory_.recordingOutputTarget().reset();
        }
    };
    listener.generateSmartModePreview = [state](const QString& rawText) {
        if (state) {
            state->parts_->smartModePreviewOffer_.generateSmartModePreviewIfNeeded(rawText);
        }
    };
    return std::make_unique<DictationRun>(std::move(ports), std::move(listener));
}

} // namespace velmora
