#include "AppState.h"
#include "AppStateLog.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Enhancement/AIEnhancementEngine.h"
#include "VelmoraCore/Enhancement/AIEnhancementProviderHealth.h"
#include "VelmoraCore/Enhancement/AIProviderSelection.h"
#include "VelmoraCore/Enhancement/Agent/CommandModeManager.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"

#include <QPointer>

#include <exception>

namespace velmora {

QCoro::Task<DictationRun::CommandEnhancement>
AppState::enhanceCommandModeInstruction(QString instruction,
                                        std::optional<AccessibilityContextCapture> capturedContext,
                                        TranscriptionMode mode) {
    using Outcome = DictationRun::CommandEnhancement;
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
    DictationRun::CommandRequest request{std::move(transcribedText), std::move(mode)};
    QCoro::Task<DictationRun::CommandOutcome> execution =
        dictationRun_->executeCommand(std::move(request), stop);
    const DictationRun::CommandOutcome outcome = co_await std::move(execution);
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
    outputTargetMemory_.recording().reset();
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
