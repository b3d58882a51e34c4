/*
 * Wraps the application state's recording actions and keeps one flag that links a start to a later
 * request for the display. A start sets the flag before the call is passed on, the state changes
 * reported afterwards use it up, and idle drops it. Stop, cancel and the two state queries go
 * straight through.
 */
#include "AppRecordingActionCoordinator.h"

#include <utility>

namespace velmora {

AppRecordingActionCoordinator::AppRecordingActionCoordinator(RecordingActions& applicationState,
                                                             Query shouldShowRecordingDisplay,
                                                             Operation closePopover,
                                                             Operation showRecordingDisplay)
    : applicationState_(applicationState)
    , shouldShowRecordingDisplay_(std::move(shouldShowRecordingDisplay))
    , closePopover_(std::move(closePopover))
    , showRecordingDisplay_(std::move(showRecordingDisplay)) {}

void AppRecordingActionCoordinator::toggle() {
    closePopover_();
    // While recording or processing, a toggle starts nothing, so the flag keeps its value.
    if (!applicationState_.isActiveRecording() && !applicationState_.isProcessing()) {
        isWaitingForRecordingDisplay_ = shouldShowRecordingDisplay_();
    }
    // Runs after the flag is set, so a state change reported during this call already finds it.
    applicationState_.toggleRecording();
}

void AppRecordingActionCoordinator::beginRecording() {
    closePopover_();
    isWaitingForRecordingDisplay_ = shouldShowRecordingDisplay_();
    applicationState_.startRecording();
}

void AppRecordingActionCoordinator::recordingStateChanged(CaptureActivity state) {
    if (state == CaptureActivity::idle) {
        isWaitingForRecordingDisplay_ = false;
        return;
    }
    // The setting is read again here; if it is now off, the flag stays set for a later state
    // change.
    if (isWaitingForRecordingDisplay_ && shouldShowRecordingDisplay_()) {
        isWaitingForRecordingDisplay_ = false;
        showRecordingDisplay_();
    }
    // Checked last, so an error arriving as the first change can still show the display.
    if (state == CaptureActivity::error) {
        isWaitingForRecordingDisplay_ = false;
    }
}

} // namespace velmora
