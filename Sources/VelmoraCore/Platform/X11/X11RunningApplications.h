#pragma once

#include "VelmoraCore/Contracts/Apps/RunningApplication.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace velmora {

// The applications running with windows a taskbar shows: the window
// manager's client list (the root window's _NET_CLIENT_LIST), keeping the
// windows whose type is normal or unset and whose state does not skip the
// taskbar. Each window is named by ApplicationIdentity; windows that declare
// no identity, and windows that vanish while they are read, are left out.
// Only the X server is asked, never an application.
class X11RunningApplications {
public:
    X11RunningApplications() = delete;

    // One element per kept window, in the client list's order (so one
    // application may appear more than once). Empty without a display or a
    // window manager that publishes its clients. ownProcessIdentifier: the
    // process whose windows are this program's (this process when none).
    static QList<RunningApplication> read(const QString& displayName = {},
                                          std::optional<qint32> ownProcessIdentifier = {});
};

} // namespace velmora
