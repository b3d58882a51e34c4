#pragma once

namespace velmora {

// What the global hotkey does to the dictation: the intents its planners
// come to (toggle, start, stop, cancel), carried out on the application
// state. The application state implements it; AppRecordingActionCoordinator
// implements it over the application state, adding the popover and the
// pill. The interaction coordinator and the hotkey service call nothing
// else to reach a recording. Main thread only.
class RecordingActions {
public:
    virtual ~RecordingActions() = default;

    // Starting, recording or paused.
    virtual bool isActiveRecording() const = 0;
    // Transcribing or cleaning up a stopped recording.
    virtual bool isProcessing() const = 0;
    // Begins a dictation.
    virtual void startRecording() = 0;
    // Ends the capture and transcribes what was said.
    virtual void stopRecording() = 0;
    // Ends a start, recording or transcription without a result; without
    // force a long recording only asks for confirmation.
    virtual void cancelRecording(bool force) = 0;
    // The toggle while processing: a dictation being transcribed is only
    // asked about, whatever its length, so that one tap of the hotkey never
    // deletes a take; the question's Discard cancels it.
    virtual void cancelProcessing() = 0;

    // Discards the recording a held hotkey started, however long it ran.
    void cancelPushToTalk() { cancelRecording(true); }

    // Stops an active recording, cancels processing, or starts a recording.
    virtual void toggleRecording() {
        if (isActiveRecording()) {
            stopRecording();
        } else if (isProcessing()) {
            cancelProcessing();
        } else {
            startRecording();
        }
    }

protected:
    RecordingActions() = default;
    RecordingActions(const RecordingActions&) = default;
    RecordingActions& operator=(const RecordingActions&) = default;
};

} // namespace velmora
