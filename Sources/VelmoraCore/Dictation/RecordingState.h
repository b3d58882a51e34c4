#pragma once

#include "VelmoraCore/Presentation/CaptureActivity.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"

#include <optional>

namespace velmora {

// The phase of the current dictation or file job. Only error carries a
// value: the failure to show. Two states are equal when their phases are
// equal and, for errors, their failures too.
class RecordingState {
public:
    // The phase, defined once for the views, the status texts and the
    // hotkey.
    using Case = CaptureActivity;

    // Idle.
    RecordingState() = default;

    static RecordingState idle() { return RecordingState(Case::idle); }
    static RecordingState starting() { return RecordingState(Case::starting); }
    static RecordingState recording() { return RecordingState(Case::recording); }
    static RecordingState paused() { return RecordingState(Case::paused); }
    static RecordingState processing() { return RecordingState(Case::processing); }
    static RecordingState complete() { return RecordingState(Case::complete); }
    static RecordingState error(RecordingFailure failure);

    Case stateCase() const { return case_; }
    // The failure of an error state; none in every other phase.
    const std::optional<RecordingFailure>& failure() const { return failure_; }

    // Starting, recording or paused: capture is under way.
    bool isActiveRecording() const;
    // Idle, complete or error: the phases a new recording may start from,
    // and those that end the dictation's fall-back notice.
    bool isSettled() const;

    bool operator==(const RecordingState&) const = default;

private:
    explicit RecordingState(Case stateCase, std::optional<RecordingFailure> failure = std::nullopt)
        : case_(stateCase), failure_(std::move(failure)) {}

    Case case_ = Case::idle;
    std::optional<RecordingFailure> failure_;
};

// The recording phase as the status texts word it (an error whatever its
// failure).
CaptureActivity captureActivity(const RecordingState& state);

} // namespace velmora
