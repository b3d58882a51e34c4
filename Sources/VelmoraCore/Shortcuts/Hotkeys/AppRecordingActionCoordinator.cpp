#include "AppRecordingActionCoordinator.h"

#include <utility>

namespace velmora {

AppRecordingActionCoordinator::AppRecordingActionCoordinator(
    Query isRecordingActive, Query isProcessing, Query shouldShowRecordingDisplay,
    Operation closePopover, Operation startRecording, Operation stopRecording,
    Operation cancelProcessing, Operation showRecordingDisplay)
    : isRecordingActive_(std::move(isRecordingActive))
    , isProcessing_(std::move(isProcessing))
    , shouldShowRecordingDisplay_(std::move(shouldShowRecordingDisplay))
    , closePopover_(std::move(closePopover))
    , startRecording_(std::move(startRecording))
    , stopRecording_(std::move(stopRecording))
    , cancelProcessing_(std::move(cancelProcessing))
    , showRecordingDisplay_(std::move(showRecordingDisplay)) {}

void AppRecordingActionCoordinator::toggle() {
    closePopover_();
    if (isRecordingActive_()) {
        stopRecording_();
    } else if (isProcessing_()) {
        cancelProcessing_();
    } else {
        start();
    }
}

void AppRecordingActionCoordinator::beginRecording() {
    closePopover_();
    start();
}

void AppRecordingActionCoordinator::start() {
    isWaitingForRecordingDisplay_ = shouldShowRecordingDisplay_();
    startRecording_();
}

void AppRecordingActionCoordinator::recordingStateChanged(RecordingStateCase state) {
    if (state == RecordingStateCase::idle) {
        isWaitingForRecordingDisplay_ = false;
        return;
    }
    if (isWaitingForRecordingDisplay_ && shouldShowRecordingDisplay_()) {
        isWaitingForRecordingDisplay_ = false;
        showRecordingDisplay_();
    }
    if (state == RecordingStateCase::error) {
        isWaitingForRecordingDisplay_ = false;
    }
}

} // namespace velmora
