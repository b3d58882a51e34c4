#include "RecordingDisplayPreferenceUpdatePolicy.h"

namespace velmora::RecordingDisplayPreferenceUpdatePolicy {

RecordingDisplayPreferenceUpdate action(bool isDisplayVisible, bool nextShowDisplay,
                                        bool /*styleChanged*/, bool nextStateIsIdle,
                                        bool nextStateIsComplete) {
    using enum RecordingDisplayPreferenceUpdate;
    if (nextStateIsIdle) {
        return none;
    }
    if (nextShowDisplay) {
        // A finished recording does not pop a hidden display up again; a
        // visible one is refreshed, which also re-lays out a changed style.
        return nextStateIsComplete && !isDisplayVisible ? none : showOrRefresh;
    }
    return isDisplayVisible ? hide : none;
}

} // namespace velmora::RecordingDisplayPreferenceUpdatePolicy
