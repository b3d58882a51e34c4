/*
 * Runs a transcribed command and turns its outcome into what the user sees. Text, title and detail
 * are published whether or not the command failed; the outcome's failure then selects a completion
 * or an error, each with its own sound and dismissal. The audio file, if there is one, and the
 * recording's output target are dealt with before that split, so both results share the cleanup.
 */
#include "AppStateParts.h"
#include "VelmoraCore/Enhancement/Agent/CommandModeManager.h"

#include <QPointer>

namespace velmora {

QCoro::Task<> AppState::handleCommandMode(QString transcribedText, TranscriptionMode mode,
                                          std::optional<std::filesystem::path> audioURL,
                                          std::stop_token stop) {
    const QPointer<AppState> state(this);
    DictationRun::CommandRequest request{std::move(transcribedText), std::move(mode)};
    QCoro::Task<DictationRun::CommandOutcome> execution =
        parts_->dictationRun_->executeCommand(std::move(request), stop);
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
    parts_->outputTargetMemory_.recording().reset();
    if (!outcome.failure) {
        setRecordingState(RecordingState::complete());
        parts_->playSound(SoundEffect::processingComplete);
        // The delay is computed from completionDetail_, so this has to come after the new detail
        // is set.
        QCoro::Task<> dismissal =
            autoDismissCompletionStateIfNeeded(OnboardingCompletionSource::commandMode,
                                               completionDismissalDelay(completionDetail_), stop);
        co_await std::move(dismissal);
        co_return;
    }
    setRecordingState(RecordingState::error(*outcome.failure));
    parts_->playSound(SoundEffect::error);
    // Without a delay no dismissal is started, and this method ends with the error still set.
    if (const auto delay = errorDismissalDelay(*outcome.failure)) {
        QCoro::Task<> dismissal = autoDismissErrorStateIfNeeded(*outcome.failure, *delay, stop);
        co_await std::move(dismissal);
    }
}

} // namespace velmora
