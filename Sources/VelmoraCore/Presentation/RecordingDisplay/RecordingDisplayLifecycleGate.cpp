/*
 * Remembers that a non-idle state was seen; repeated idle states then keep answering true until
 * reset.
 */
#include "RecordingDisplayLifecycleGate.h"

namespace velmora {

bool RecordingDisplayLifecycleGate::shouldHide(bool nextStateIsIdle) {
    if (nextStateIsIdle) {
        return hasObservedNonIdleState;
    }
    hasObservedNonIdleState = true;
    return false;
}

} // namespace velmora
