#pragma once

#include "VelmoraCore/Presentation/CaptureActivity.h"
#include "VelmoraCore/Shortcuts/Hotkeys/RecordingActions.h"

#include <functional>

namespace velmora {

// The recording actions of the hotkey, the menu bar and URLs, over the
// application state's: a start or toggle first closes the menu-bar popover,
// and a start asks for the recording pill once, on the first state change
// after it, unless the user turned the pill off. Main thread only.
class AppRecordingActionCoordinator final : public RecordingActions {
public:
    using Operation = std::function<void()>;
    using Query = std::function<bool()>;

    // `applicationState` must outlive the coordinator;
    // shouldShowRecordingDisplay is normally
    // AppPreferences::showPillDuringRecording.
    AppRecordingActionCoordinator(RecordingActions& applicationState,
                                  Query shouldShowRecordingDisplay, Operation closePopover,
                                  Operation showRecordingDisplay);

    bool isWaitingForRecordingDisplay() const { return isWaitingForRecordingDisplay_; }

    // Stops a recording, asks to cancel processing, or starts a recording.
    void toggle();
    // Starts a recording (push-to-talk).
    void beginRecording();
    // The phase of every published recording state, in order.
    void recordingStateChanged(CaptureActivity state);

    bool isActiveRecording() const override { return applicationState_.isActiveRecording(); }
    bool isProcessing() const override { return applicationState_.isProcessing(); }
    void startRecording() override { beginRecording(); }
    void stopRecording() override { applicationState_.stopRecording(); }
    void cancelRecording(bool force) override { applicationState_.cancelRecording(force); }
    void cancelProcessing() override { applicationState_.cancelProcessing(); }
    void toggleRecording() override { toggle(); }

private:
    RecordingActions& applicationState_;
    const Query shouldShowRecordingDisplay_;
    const Operation closePopover_;
    const Operation showRecordingDisplay_;
    bool isWaitingForRecordingDisplay_ = false;
};

} // namespace velmora
