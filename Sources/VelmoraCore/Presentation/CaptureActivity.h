#pragma once

namespace velmora {

// The phase of the current recording, as the status texts word it.
enum class CaptureActivity {
    idle,
    starting,
    recording,
    paused,
    processing,
    complete,
    error,
};

} // namespace velmora
