#include "RecordingStateCaptureActivity.h"

namespace velmora {

CaptureActivity captureActivity(const RecordingState& state) {
    switch (state.stateCase()) {
    case RecordingState::Case::idle:
        return CaptureActivity::idle;
    case RecordingState::Case::starting:
        return CaptureActivity::starting;
    case RecordingState::Case::recording:
        return CaptureActivity::recording;
    case RecordingState::Case::paused:
        return CaptureActivity::paused;
    case RecordingState::Case::processing:
        return CaptureActivity::processing;
    case RecordingState::Case::complete:
        return CaptureActivity::complete;
    case RecordingState::Case::error:
        break;
    }
    return CaptureActivity::error;
}

} // namespace velmora
