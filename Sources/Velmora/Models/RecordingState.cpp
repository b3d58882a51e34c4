/*
 * Answers questions about the recording phase from its case. The two predicates are not opposites:
 * processing is neither active recording nor settled, so both return false for it.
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

// The switch has no default, which lets compilers warn when a new case is not mapped. The error
// case breaks out to the final return.
CaptureActivity RecordingState::captureActivity() const {
    switch (case_) {
    case Case::idle:
        return CaptureActivity::idle;
    case Case::starting:
        return CaptureActivity::starting;
    case Case::recording:
        return CaptureActivity::recording;
    case Case::paused:
        return CaptureActivity::paused;
    case Case::processing:
        return CaptureActivity::processing;
    case Case::complete:
        return CaptureActivity::complete;
    case Case::error:
        break;
    }
    return CaptureActivity::error;
}

} // namespace velmora
