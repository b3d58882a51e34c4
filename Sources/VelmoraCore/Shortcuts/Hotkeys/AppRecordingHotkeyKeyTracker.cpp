/*
 * Holds one optional key code behind a mutex, so that a key release can be paired with the press
 * that was accepted.
 */
#include "AppRecordingHotkeyKeyTracker.h"

namespace velmora {

std::optional<quint16> AppRecordingHotkeyKeyTracker::matchedKeyDownKeyCode() const {
    const std::lock_guard guard(lock_);
    return state_.matchedKeyDownKeyCode;
}

void AppRecordingHotkeyKeyTracker::track(quint16 keyCode) {
    const std::lock_guard guard(lock_);
    state_.matchedKeyDownKeyCode = keyCode;
}

void AppRecordingHotkeyKeyTracker::clear() {
    const std::lock_guard guard(lock_);
    state_.matchedKeyDownKeyCode.reset();
}

bool AppRecordingHotkeyKeyTracker::releaseIfTracked(quint16 keyCode) {
    const std::lock_guard guard(lock_);
    // An empty optional equals no key code, so a release with nothing tracked answers false; with
    // 49 tracked, a release of 50 leaves 49 in place.
    if (state_.matchedKeyDownKeyCode != keyCode) {
        return false;
    }
    state_.matchedKeyDownKeyCode.reset();
    return true;
}

} // namespace velmora
