#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

namespace velmora {

// The portal frontend as one bus connection reaches it. Calls and signal
// subscriptions name the unique bus name of the frontend instance that
// answered, so matching its signals needs no blocking owner look-up and a
// restarted frontend is never taken for the one before.
struct DesktopPortalPeer {
    QDBusConnection connection;
    // The frontend instance's unique name (":1.23").
    QString owner;

    // A call of `method` on the portal's object.
    QDBusMessage methodCall(const QString& interface, const QString& method) const;
    // A call of `method` on another object of the frontend (a Request, a
    // Session).
    QDBusMessage methodCall(const QString& path, const QString& interface,
                            const QString& method) const;
    // The portal's path of this caller's Request object named `handleToken`.
    QString requestPath(const QString& handleToken) const;
    // The portal's path of this caller's Session object named
    // `sessionHandleToken`.
    QString sessionPath(const QString& sessionHandleToken) const;
};

} // namespace velmora
