#pragma once

#include <QByteArray>

#include <functional>
#include <optional>

namespace velmora {

// What kind of graphical session the program runs in, from the variables the
// session sets: a Wayland session names its compositor in WAYLAND_DISPLAY or
// says "wayland" in XDG_SESSION_TYPE.
class DesktopSession {
public:
    // Reads one environment variable; none when it is unset.
    using EnvironmentReader = std::function<std::optional<QByteArray>(const char* name)>;

    DesktopSession() = delete;

    static bool isWayland(const EnvironmentReader& environment);
    // The same for this process's environment.
    static bool isWayland();
    // This process's environment as an EnvironmentReader reads it.
    static std::optional<QByteArray> processVariable(const char* name);
};

} // namespace velmora
