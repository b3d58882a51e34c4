#pragma once

#include "VelmoraCore/Presentation/CaptureActivity.h"

#include <functional>

namespace velmora {

// Starting, stopping and toggling a recording from the hotkey, the menu bar
// or a URL: closes the menu-bar popover, talks to the application state
// through the given operations, and asks for the recording pill once, on the
// first state change after a start, unless the user turned the pill off.
// Main thread only.
class AppRecordingActionCoordinator {
public:
    using Operation = std::function<void()>;
    using Query = std::function<bool()>;

    // The phase of a published recording state, as the pill request needs
    // it.
    using RecordingStateCase = CaptureActivity;

    // shouldShowRecordingDisplay is normally
    // AppPreferences::showPillDuringRecording.
    AppRecordingActionCoordinator(Query isRecordingActive, Query isProcessing,
                                  Query shouldShowRecordingDisplay, Operation closePopover,
                                  Operation startRecording, Operation stopRecording,
                                  Operation cancelProcessing, Operation showRecordingDisplay);

    bool isWaitingForRecordingDisplay() const { return isWaitingForRecordingDisplay_; }

    // Stops a recording, cancels processing (forced), or starts a recording.
    void toggle();
    // Starts a recording (push-to-talk).
    void beginRecording();
    // Every published recording state, in order.
    void recordingStateChanged(RecordingStateCase state);

private:
    void start();

    const Query isRecordingActive_;
    const Query isProcessing_;
    const Query shouldShowRecordingDisplay_;
    const Operation closePopover_;
    const Operation startRecording_;
    const Operation stopRecording_;
    const Operation cancelProcessing_;
    const Operation showRecordingDisplay_;
    bool isWaitingForRecordingDisplay_ = false;
};

} // namespace velmora
