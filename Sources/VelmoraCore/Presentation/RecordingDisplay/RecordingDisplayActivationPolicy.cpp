/*
 * Combines three conditions without keeping any state, so one that fails is enough for false.
 */
#include "RecordingDisplayActivationPolicy.h"

namespace velmora::RecordingDisplayActivationPolicy {

bool shouldShow(bool showDisplayPreference, bool waitingForRecordingFlow, bool nextStateIsIdle) {
    return showDisplayPreference && waitingForRecordingFlow && !nextStateIsIdle;
}

} // namespace velmora::RecordingDisplayActivationPolicy
