/*
 * Asks the user to approve an agent action in a modal alert, and carries a transcribed agent
 * command through to its displayed result. Both are coroutines that suspend instead of blocking:
 * one until the alert finishes, the other while the command runs and again while the completion
 * waits to be dismissed. The outcome is published through this state's setters only if the state
 * still exists and no stop was requested.
 */
#include "AppStateParts.h"
#include "VelmoraCore/Enhancement/Agent/AgentActionConfirmationPolicy.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <qcoro/qcorosignal.h>

#include <memory>

namespace velmora {

QCoro::Task<bool> AppState::showAgentConfirmation(AgentAction action) {
    const std::optional<AgentActionConfirmationDescriptor> descriptor =
        AgentActionConfirmationPolicy::descriptor(action);
    // An action without a descriptor gets the same answer as Cancel, and no alert appears.
    if (!descriptor) {
        co_return false;
    }
    // The alert belongs to this wait alone; it is answered through its own
    // signal, without a nested event loop.
    const auto alert = std::make_unique<QMessageBox>();
    alert->setWindowModality(Qt::ApplicationModal);
    alert->setWindowTitle(descriptor->title);
    alert->setText(descriptor->title);
    alert->setInformativeText(descriptor->message);
    alert->setIcon(descriptor->isWarning ? QMessageBox::Warning : QMessageBox::Information);
    QPushButton* const cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* const confirm =
        alert->addButton(descriptor->confirmButtonTitle, QMessageBox::AcceptRole);
    // Return and Escape both answer "Cancel".
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    alert->show();
    alert->raise();
    alert->activateWindow();
    QMessageBox* const shown = alert.get();
    // The timeout of -1 ms leaves the wait without a time limit.
    QCoro::Task<std::optional<int>> answered =
        qCoro(shown, &QMessageBox::finished, std::chrono::milliseconds(-1));
    co_await std::move(answered);
    // The clicked button decides, not the finished code. The alert is still alive for this
    // comparison, as its unique_ptr is destroyed afterwards.
    co_return alert->clickedButton() == confirm;
}

QCoro::Task<> AppState::handleAgentMode(QString transcribedText,
                                        std::optional<std::filesystem::path> audioURL,
                                        std::stop_token stop) {
    const QPointer<AppState> state(this);
    QCoro::Task<DictationRun::CommandOutcome> execution =
        parts_->dictationRun_->executeAgentCommand(std::move(transcribedText), stop);
    const DictationRun::CommandOutcome outcome = co_await std::move(execution);
    // The state can be destroyed during the wait. The QPointer lives in the coroutine frame, so it
    // can be tested before any member is touched.
    if (!state || stop.stop_requested()) {
        co_return;
    }
    publishTranscription(outcome.publishedText, OnboardingCompletionSource::agentMode);
    setCompletionTitle(outcome.completionTitle);
    setCompletionDetail(outcome.completionDetail);
    setProcessingStage(std::nullopt);
    setRecordingState(RecordingState::complete());
    parts_->playSound(SoundEffect::processingComplete);
    if (audioURL) {
        cleanupAudioFile(*audioURL);
    }
    parts_->outputTargetMemory_.recording().reset();
    QCoro::Task<> dismissal = autoDismissCompletionStateIfNeeded(
        OnboardingCompletionSource::agentMode, completionDismissalDelay(completionDetail_), stop);
    co_await std::move(dismissal);
}

} // namespace velmora
