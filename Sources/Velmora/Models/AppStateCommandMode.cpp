#include "AppState.h"
#include "AppStateLog.h"
#include "CompletionSummary.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Enhancement/AIEnhancementEngine.h"
#include "VelmoraCore/Enhancement/AIEnhancementProviderHealth.h"
#include "VelmoraCore/Enhancement/AIProviderSelection.h"
#include "VelmoraCore/Enhancement/Agent/CommandModeManager.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"

#include <QPointer>

#include <exception>

namespace velmora {

CommandModeCoordinator& AppState::commandModeCoordinator() {
    if (!commandModeCoordinator_) {
        const QPointer<AppState> state(this);
        CommandModeManager* const manager = &commandModeManager_;
        CommandModeCoordinator::Operations operations;
        operations.processCommand = [manager](QString instruction,
                                              CommandModeManager::Transform transform,
                                              std::stop_token stop) {
            return manager->processCommand(std::move(instruction), std::move(transform),
                                           std::move(stop));
        };
        operations.enhanceCommand =
            [state](
                QString text, std::optional<AccessibilityContextCapture> context,
                TranscriptionMode mode) -> QCoro::Task<CommandModeCoordinator::EnhancementOutcome> {
            if (!state) {
                co_return CommandModeCoordinator::EnhancementOutcome::failed(
                    RecordingFailure::generic(
                        QStringLiteral("Command mode is unavailable right now."), std::nullopt));
            }
            QCoro::Task<CommandModeCoordinator::EnhancementOutcome> asking =
                state->enhanceCommandModeInstruction(std::move(text), std::move(context),
                                                     std::move(mode));
            co_return co_await std::move(asking);
        };
        operations.makeCompletionTitle = [](qsizetype count, const QString& action) {
            return CompletionSummary::titleFor(action, count);
        };
        commandModeCoordinator_ = std::make_unique<CommandModeCoordinator>(std::move(operations));
    }
    return *commandModeCoordinator_;
}

QCoro::Task<CommandModeCoordinator::EnhancementOutcome>
AppState::enhanceCommandModeInstruction(QString instruction,
                                        std::optional<AccessibilityContextCapture> capturedContext,
                                        TranscriptionMode mode) {
    using Outcome = CommandModeCoordinator::EnhancementOutcome;
    const ModeContext sent = modeContext(mode, capturedContext);
    const std::optional<AIProvider> provider = AIProviderSelection::resolve(
        requestedAIProvider(mode), preferences_.localOnlyMode(), availableAIProviders());
    if (!provider) {
        qCCritical(lcAppState) << "Command mode: no configured AI provider is available";
        co_return Outcome::failed(RecordingFailure::commandModeNeedsAIProvider());
    }
    const QString key = apiKeyManager_.getAIAPIKey(*provider).value_or(QString());
    const std::unique_ptr<AIEnhancementEngine> engine = makeEnhancementEngine_();
    if (!enhancementProviderHealth_.isAvailable(*provider)) {
        qCInfo(lcAppState, "Command mode AI provider %s is temporarily unavailable",
               qUtf8Printable(toRawValue(*provider)));
        co_return Outcome::failed(RecordingFailure::generic(
            QStringLiteral("AI provider temporarily unavailable — original text preserved"),
            std::nullopt));
    }
    QString result;
    QString failure;
    try {
        const CloudProviderConsent consent(preferences_);
        // A command runs on the provider's default model, whatever the mode
        // names.
        const std::optional<QString> model;
        QCoro::Task<QString> calling = engine->enhance(instruction, mode, sent.context, *provider,
                                                       sent.profile, model, key, consent);
        result = co_await std::move(calling);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (!failure.isNull()) {
        enhancementProviderHealth_.recordFailure(*provider);
        qCCritical(lcAppState, "Command mode AI enhancement failed: %s", qUtf8Printable(failure));
        co_return Outcome::failed(
            RecordingFailure::generic(CommandModeManager::enhancementFailedMessage, std::nullopt));
    }
    enhancementProviderHealth_.recordSuccess(*provider);
    co_return Outcome::enhanced(result);
}

QCoro::Task<> AppState::handleCommandMode(QString transcribedText, TranscriptionMode mode,
                                          std::optional<std::filesystem::path> audioURL,
                                          std::stop_token stop) {
    const QPointer<AppState> state(this);
    CommandModeCoordinator::Request request{std::move(transcribedText), std::move(mode)};
    QCoro::Task<CommandModeCoordinator::Outcome> execution =
        commandModeCoordinator().execute(std::move(request), stop);
    const CommandModeCoordinator::Outcome outcome = co_await std::move(execution);
    if (!state || stop.stop_requested()) {
        co_return;
    }
    publishTranscription(outcome.publishedText, OnboardingCompletionSource::commandMode);
    setCompletionTitle(outcome.completionTitle);
    setCompletionDetail(outcome.completionDetail);
    setProcessingStage(std::nullopt);
    if (audioURL) {
        cleanupAudioFile(*audioURL);
    }
    recordingOutputTarget_.reset();
    if (!outcome.failure) {
        setRecordingState(RecordingState::complete());
        playSound(SoundEffect::processingComplete);
        QCoro::Task<> dismissal =
            autoDismissCompletionStateIfNeeded(OnboardingCompletionSource::commandMode,
                                               completionDismissalDelay(completionDetail_), stop);
        co_await std::move(dismissal);
        co_return;
    }
    setRecordingState(RecordingState::error(*outcome.failure));
    playSound(SoundEffect::error);
    if (const auto delay = errorDismissalDelay(*outcome.failure)) {
        QCoro::Task<> dismissal = autoDismissErrorStateIfNeeded(*outcome.failure, *delay, stop);
        co_await std::move(dismissal);
    }
}

} // namespace velmora
