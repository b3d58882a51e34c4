#pragma once

namespace velmora::RecordingDisplayActivationPolicy {

// True only when the display setting is on, a recording flow is waiting for
// the display and the next state is not idle.
bool shouldShow(bool showDisplayPreference, bool waitingForRecordingFlow, bool nextStateIsIdle);

} // namespace velmora::RecordingDisplayActivationPolicy
