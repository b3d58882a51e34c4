#pragma once

#include "RecordingState.h"
#include "VelmoraCore/Presentation/CaptureActivity.h"

namespace velmora {

// The recording phase as the status texts word it (an error whatever its
// failure).
CaptureActivity captureActivity(const RecordingState& state);

} // namespace velmora
