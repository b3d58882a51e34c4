/*
 * Looks for a bus address in the environment, then for the user's own socket, and sets the
 * fallback address when it finds neither.
 */
#include "SessionBusAddress.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace velmora {

std::optional<QString> SessionBusAddress::applyAtStart() {
    // A non-empty address is accepted as it stands, without trying to connect to it.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
        userBusIn(qEnvironmentVariable("XDG_RUNTIME_DIR"))) {
        return std::nullopt;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", noBus, 1);
    return QStringLiteral(
        "Dantrel runs without a session bus: DBUS_SESSION_BUS_ADDRESS is not set and there is no "
        "user bus, so the desktop's shortcut service, notifications and keyring cannot be "
        "reached.");
}

bool SessionBusAddress::userBusIn(const QString& runtimeFolder) {
    // An empty folder would make the path relative and look for the bus in the working directory.
    if (runtimeFolder.isEmpty()) {
        return false;
    }
    struct stat status {};
    const QByteArray path = QDir(runtimeFolder).filePath(QStringLiteral("bus")).toLocal8Bit();
    return ::stat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode) &&
           status.st_uid == ::getuid();
}

} // namespace velmora
