// The per-dictation wiring of the live transcription mode coordinator: each
// operation acts on this state only while its dictation's session is still
// the current one.

#include "AppState.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Text/TextProcessor.h"

#include <QPointer>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The state, when it exists and the session is still current.
AppState* current(const QPointer<AppState>& state, quint64 session) {
    return state && state->liveTranscriptionSessionGate().isCurrent(session) ? state.data()
                                                                             : nullptr;
}

QCoro::Task<QString> enhanceInSession(QPointer<AppState> state, quint64 session, QString text,
                                      TranscriptionMode mode) {
    AppState* const live = current(state, session);
    if (!live) {
        co_return text;
    }
    QCoro::Task<QString> rewriting =
        live->enhanceWithAI(std::move(text), std::move(mode), session, std::nullopt);
    co_return co_await std::move(rewriting);
}

QCoro::Task<QString> translateInSession(QPointer<AppState> state, quint64 session, QString text,
                                        std::optional<QString> detectedLanguage,
                                        TranscriptionMode mode) {
    AppState* const live = current(state, session);
    if (!live) {
        throw CancellationError();
    }
    QCoro::Task<QString> translating = live->applyTranslationIfNeeded(
        std::move(text), std::move(detectedLanguage), std::move(mode));
    co_return co_await std::move(translating);
}

QCoro::Task<> agentInSession(QPointer<AppState> state, quint64 session, QString text,
                             fs::path audioURL, std::stop_token stop) {
    if (AppState* const live = current(state, session)) {
        QCoro::Task<> agent = live->handleAgentMode(std::move(text), std::move(audioURL), stop);
        co_await std::move(agent);
    }
}

QCoro::Task<> commandInSession(QPointer<AppState> state, quint64 session, QString text,
                               TranscriptionMode mode, fs::path audioURL, std::stop_token stop) {
    if (AppState* const live = current(state, session)) {
        QCoro::Task<> command =
            live->handleCommandMode(std::move(text), std::move(mode), std::move(audioURL), stop);
        co_await std::move(command);
    }
}

QCoro::Task<> completeInSession(QPointer<AppState> state, quint64 session,
                                LiveTranscriptionModeCoordinator::StandardCompletionRequest request,
                                std::stop_token stop) {
    AppState* const live = current(state, session);
    if (!live) {
        co_return;
    }
    const std::optional<QString> audioFileIdentifier =
        live->retainAudioIfPossible(request.audioURL);
    live->completeStandardTranscription(request.text, request.result, request.autoPaste,
                                        request.submitAfterInsertion, audioFileIdentifier,
                                        request.modeName, request.isAIEnhanced);
    AppState::cleanupAudioFile(request.audioURL);
    QCoro::Task<> dismissal = live->autoDismissCompletionStateIfNeeded(
        OnboardingCompletionSource::liveRecording,
        AppState::completionDismissalDelay(live->completionDetail()), stop);
    co_await std::move(dismissal);
}

} // namespace

std::unique_ptr<LiveTranscriptionModeCoordinator>
AppState::makeLiveTranscriptionModeCoordinator(quint64 session) {
    const QPointer<AppState> state(this);
    LiveTranscriptionModeCoordinator::Operations operations;
    operations.enhance = [state, session](QString text, TranscriptionMode mode) {
        return enhanceInSession(state, session, std::move(text), std::move(mode));
    };
    operations.translate = [state, session](QString text, std::optional<QString> language,
                                            TranscriptionMode mode) {
        return translateInSession(state, session, std::move(text), std::move(language),
                                  std::move(mode));
    };
    operations.applyOutputFormat = [state](const QString& text) {
        return state ? TextProcessor::applyOutputFormat(text, state->preferences().outputFormat())
                     : text;
    };
    operations.onRawTranscription = [state, session](const QString& text) {
        if (AppState* const live = current(state, session)) {
            live->setRawTranscription(text);
        }
    };
    operations.onProcessingStage = [state, session](const std::optional<QString>& stage) {
        if (AppState* const live = current(state, session)) {
            live->setProcessingStage(stage);
        }
    };
    operations.onEnhancingState = [state, session](bool enhancing) {
        if (AppState* const live = current(state, session)) {
            live->setIsEnhancing(enhancing);
        }
    };
    operations.handleAgentMode = [state, session](QString text, fs::path audioURL,
                                                  std::stop_token stop) {
        return agentInSession(state, session, std::move(text), std::move(audioURL),
                              std::move(stop));
    };
    operations.handleCommandMode = [state, session](QString text, TranscriptionMode mode,
                                                    fs::path audioURL, std::stop_token stop) {
        return commandInSession(state, session, std::move(text), std::move(mode),
                                std::move(audioURL), std::move(stop));
    };
    operations.completeStandard =
        [state, session](LiveTranscriptionModeCoordinator::StandardCompletionRequest request,
                         std::stop_token stop) {
            return completeInSession(state, session, std::move(request), std::move(stop));
        };
    return std::make_unique<LiveTranscriptionModeCoordinator>(std::move(operations));
}

} // namespace velmora
