// How AppState transcribes a library item again: the run over this state's
// engines and preferences, and how its result or failure is shown.

#include "AppStateLog.h"
#include "AppStateParts.h"

namespace velmora {

HistoryRetranscriptionRun AppState::Parts::makeHistoryRetranscriptionRun() {
    AppState* const state = &owner_;
    return HistoryRetranscriptionRun(
        engineChoice_.engineFactory(), preferences_,
        {.now = [state] { return state->now(); }, .log = lcAppState},
        {.retranscribed =
             [state](const QString& text) {
                 state->publishTranscription(text,
                                             OnboardingCompletionSource::historyRetranscription);
             },
         .failed =
             [this, state](std::exception_ptr error) {
                 const RecordingFailure failure = recordingFailure(std::move(error));
                 // A dictation or file job in flight owns the state: putting
                 // this failure over it would strand its capture or its
                 // result, so the failure is told as a notice instead.
                 if (state->isActiveRecording() || state->isProcessing()) {
                     notificationManager_.sendError(failure.message());
                     return;
                 }
                 state->setProcessingStage(std::nullopt);
                 state->setRecordingState(RecordingState::error(failure));
                 playSound(SoundEffect::error);
             }});
}

QList<HistoryRetranscriptionTarget>
AppState::availableHistoryRetranscriptionTargets(const TranscriptionRecord& record) const {
    return parts_->historyRetranscriptionRun_.targets(record);
}

std::function<QList<HistoryRetranscriptionTarget>(const TranscriptionRecord&)>
AppState::historyRetranscriptionTargetsAsNow() const {
    return parts_->historyRetranscriptionRun_.targetsAsNow();
}

QCoro::Task<TranscriptionRecord>
AppState::retranscribeHistoryRecord(TranscriptionRecord record, HistoryRetranscriptionTarget target,
                                    TranscriptionHistoryManager& historyManager,
                                    std::stop_token stop) {
    return parts_->historyRetranscriptionRun_.retranscribe(std::move(record), std::move(target),
                                                           historyManager, std::move(stop));
}

} // namespace velmora
