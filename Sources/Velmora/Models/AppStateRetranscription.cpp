// How AppState transcribes a library item again: the run over this state's
// engines and preferences, and how its result or failure is shown.

#include "AppState.h"

namespace velmora {

HistoryRetranscriptionRun AppState::makeHistoryRetranscriptionRun() {
    return HistoryRetranscriptionRun(
        engineFactory(), preferences_,
        {.isBusy = [this] { return isActiveRecording() || isProcessing(); },
         .now =
             [this] {
                 return now();
             }},
        {.retranscribed =
             [this](const QString& text) {
                 publishTranscription(text, OnboardingCompletionSource::historyRetranscription);
             },
         .failed =
             [this](std::exception_ptr error) {
                 const RecordingFailure failure = recordingFailure(std::move(error));
                 setProcessingStage(std::nullopt);
                 setRecordingState(RecordingState::error(failure));
                 playSound(SoundEffect::error);
             }});
}

QList<HistoryRetranscriptionTarget>
AppState::availableHistoryRetranscriptionTargets(const TranscriptionRecord& record) const {
    return historyRetranscriptionRun_.targets(record);
}

QCoro::Task<TranscriptionRecord>
AppState::retranscribeHistoryRecord(TranscriptionRecord record, HistoryRetranscriptionTarget target,
                                    TranscriptionHistoryManager& historyManager,
                                    std::stop_token stop) {
    return historyRetranscriptionRun_.retranscribe(std::move(record), std::move(target),
                                                   historyManager, std::move(stop));
}

} // namespace velmora
