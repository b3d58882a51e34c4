#pragma once

#include <QtGlobal>

#include <mutex>
#include <optional>

namespace velmora {

// The key code of the recording-hotkey press that was last accepted and
// whose release has not been seen yet. Any thread.
class AppRecordingHotkeyKeyTracker {
public:
    struct State {
        std::optional<quint16> matchedKeyDownKeyCode;
    };

    std::optional<quint16> matchedKeyDownKeyCode() const;
    void track(quint16 keyCode);
    void clear();
    // Clears the tracked key when it is keyCode; whether it was.
    bool releaseIfTracked(quint16 keyCode);

private:
    mutable std::mutex lock_;
    State state_;
};

} // namespace velmora
