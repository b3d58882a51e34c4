#include "AppRecordingHotkeyKeyTracker.h"

namespace velmora {

std::optional<quint16> AppRecordingHotkeyKeyTracker::matchedKeyDownKeyCode() const {
    const std::lock_guard guard(lock_);
    return matchedKeyDownKeyCode_;
}

void AppRecordingHotkeyKeyTracker::track(quint16 keyCode) {
    const std::lock_guard guard(lock_);
    matchedKeyDownKeyCode_ = keyCode;
}

void AppRecordingHotkeyKeyTracker::clear() {
    const std::lock_guard guard(lock_);
    matchedKeyDownKeyCode_.reset();
}

bool AppRecordingHotkeyKeyTracker::releaseIfTracked(quint16 keyCode) {
    const std::lock_guard guard(lock_);
    if (matchedKeyDownKeyCode_ != keyCode) {
        return false;
    }
    matchedKeyDownKeyCode_.reset();
    return true;
}

} // namespace velmora
