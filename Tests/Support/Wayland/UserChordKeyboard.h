#pragma once

#include <memory>

namespace velmora {
class WaylandConnection;
class WaylandVirtualKeyboard;
} // namespace velmora

namespace dantrel::test {

class HeadlessSway;

// The user's keyboard on a headless sway: a virtual keyboard of its own with
// Left Alt and Space, which holds Alt+Space down and lets it go as a user's
// hand does (Alt, then Space; Space up, then Alt). The compositor matches
// its keys against its own key bindings before any window sees them.
// Removed from the seat when the object goes. Main thread only.
class UserChordKeyboard {
public:
    explicit UserChordKeyboard(const HeadlessSway& sway);
    ~UserChordKeyboard();
    UserChordKeyboard(const UserChordKeyboard&) = delete;
    UserChordKeyboard& operator=(const UserChordKeyboard&) = delete;

    // Whether the compositor took the keyboard and its keymap.
    bool isOpen() const { return keyboard_ != nullptr; }

    // Each sends its key events and waits until the compositor has them.
    bool pressAltSpace();
    bool releaseAltSpace();
    // Presses and releases Alt+Space without waiting for the compositor,
    // which may be stopped: it takes the keys when it goes on. Whether they
    // were written to the connection.
    bool tapAltSpaceWithoutWaiting();

private:
    std::shared_ptr<velmora::WaylandConnection> connection_;
    std::unique_ptr<velmora::WaylandVirtualKeyboard> keyboard_;
};

} // namespace dantrel::test
