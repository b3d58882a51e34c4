/*
 * Builds the error state and sorts the phases into those that capture and those that are settled.
 * Processing belongs to neither group, so isActiveRecording() and isSettled() can both be false.
 */
#include "RecordingState.h"

namespace velmora {

RecordingState RecordingState::error(RecordingFailure failure) {
    return RecordingState(Case::error, std::move(failure));
}

bool RecordingState::isActiveRecording() const {
    return case_ == Case::starting || case_ == Case::recording || case_ == Case::paused;
}

bool RecordingState::isSettled() const {
    return case_ == Case::idle || case_ == Case::complete || case_ == Case::error;
}

CaptureActivity captureActivity(const RecordingState& state) {
    return state.stateCase();
}

} // namespace velmora
