/*
 * Takes the phase from the state's case, ignoring any failure details.
 */
#include "RecordingStateCaptureActivity.h"

namespace velmora {

CaptureActivity captureActivity(const RecordingState& state) {
    return state.stateCase();
}

} // namespace velmora
