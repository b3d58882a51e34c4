/*
 * Decides from two environment variables, through a reader the caller can replace.
 */
#include "DesktopSession.h"

#include <QString>
#include <QtGlobal>

namespace velmora {

bool DesktopSession::isWayland(const EnvironmentReader& environment) {
    const std::optional<QByteArray> display = environment("WAYLAND_DISPLAY");
    const std::optional<QByteArray> sessionType = environment("XDG_SESSION_TYPE");
    // Either sign is enough. An empty WAYLAND_DISPLAY counts as unset, and " Wayland " matches as
    // a session type.
    return (display && !display->isEmpty()) ||
           (sessionType &&
            QString::fromLocal8Bit(*sessionType).trimmed().toLower() == QStringLiteral("wayland"));
}

bool DesktopSession::isWayland() {
    return isWayland(processVariable);
}

std::optional<QByteArray> DesktopSession::processVariable(const char* name) {
    // Keeps unset apart from empty, which qgetenv() alone would both give as an empty array.
    if (!qEnvironmentVariableIsSet(name)) {
        return std::nullopt;
    }
    return qgetenv(name);
}

} // namespace velmora
