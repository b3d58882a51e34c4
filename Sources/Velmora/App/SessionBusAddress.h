#pragma once

#include <QString>

#include <optional>

namespace velmora {

// Which session bus the process talks to. Without DBUS_SESSION_BUS_ADDRESS
// and without the user's bus at $XDG_RUNTIME_DIR/bus (a compositor or X
// server started from a console), libdbus and GLib would each start a bus
// of their own through X11 (dbus-launch --autolaunch): its portals, keyring,
// document-portal mount and accessibility bus then outlive the program, the
// desktop's shortcut service on it waits out every call's 25 s, and nothing
// of the desktop is on it. There the process runs without a session bus
// instead: the variable is set to an address that cannot be connected to,
// for this process and what it starts, so that nothing autolaunches. Made
// once in main, before anything connects.
class SessionBusAddress {
public:
    // The address that reaches no bus and starts none.
    static constexpr const char* noBus = "disabled:";

    // Decides as above from the environment, and sets the variable when
    // there is no bus; returns the line that tells the user so, or none when
    // the session has a bus.
    static std::optional<QString> applyAtStart();
    // Whether the user's bus is at runtimeFolder/bus: a socket of this user.
    static bool userBusIn(const QString& runtimeFolder);
};

} // namespace velmora
