// The operations of the coordinator that routes one dictation, bound to that
// dictation's session: every operation holds this state weakly and acts on
// it only while the session is still the current one.

#include "AppStateParts.h"
#include "VelmoraCore/Support/CancellationError.h"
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

QCoro::Task<> nothingToComplete() {
    co_return;
}

} // namespace

LiveTranscriptionModeCoordinator
AppState::Parts::makeLiveTranscriptionModeCoordinator(quint64 session) {
    const QPointer<AppState> state(&owner_);
    LiveTranscriptionModeCoordinator::Operations operations{
        .enhance =
            [state, session](QString text, TranscriptionMode mode) {
                return enhanceInSession(state, session, std::move(text), std::move(mode));
            },
        .translate =
            [state, session](QString text, std::optional<QString> language,
                             TranscriptionMode mode) {
                return translateInSession(state, session, std::move(text), std::move(language),
                                          std::move(mode));
            },
        .applyOutputFormat =
            [state](const QString& text) {
                return state ? TextProcessor::applyOutputFormat(text,
                                                                state->preferences().outputFormat())
                             : text;
            },
        .onRawTranscription =
            [state, session](const QString& text) {
                if (AppState* const live = current(state, session)) {
                    live->setRawTranscription(text);
                }
            },
        .onProcessingStage =
            [state, session](const std::optional<QString>& stage) {
                if (AppState* const live = current(state, session)) {
                    live->setProcessingStage(stage);
                }
            },
        .onEnhancingState =
            [state, session](bool enhancing) {
                if (AppState* const live = current(state, session)) {
                    live->setIsEnhancing(enhancing);
                }
            },
        .handleAgentMode =
            [state, session](QString text, fs::path audioURL, std::stop_token stop) {
                return agentInSession(state, session, std::move(text), std::move(audioURL),
                                      std::move(stop));
            },
        .handleCommandMode =
            [state, session](QString text, TranscriptionMode mode, fs::path audioURL,
                             std::stop_token stop) {
                return commandInSession(state, session, std::move(text), std::move(mode),
                                        std::move(audioURL), std::move(stop));
            },
        .completeStandard =
            [state, session](LiveTranscriptionModeCoordinator::StandardCompletionRequest request,
                             std::stop_token stop) {
                AppState* const live = current(state, session);
                return live ? live->parts_->completion_.completeStandard(std::move(request),
                                                                         std::move(stop))
                            : nothingToComplete();
            },
    };
    return LiveTranscriptionModeCoordinator(std::move(operations));
}

LiveTranscriptionModeCoordinator AppState::makeLiveTranscriptionModeCoordinator(quint64 session) {
    return parts_->makeLiveTranscriptionModeCoordinator(session);
}

} // namespace velmora
