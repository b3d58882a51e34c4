/*
 * Builds method calls addressed to one frontend instance and works out the object paths the portal
 * will use for this caller's requests and sessions, so they are known without asking the portal.
 */
#include "DesktopPortalPeer.h"

#include "DesktopPortalNames.h"

namespace velmora {

namespace {

// The caller's part of the portal's object paths: its unique name without
// the leading ':' and with '.' written '_'.
QString callerPathElement(const QDBusConnection& connection) {
    // For a caller named :1.23 the element is 1_23, so the token t gives the request path
    // /org/freedesktop/portal/desktop/request/1_23/t.
    QString element = connection.baseService();
    if (element.startsWith(u':')) {
        element.remove(0, 1);
    }
    return element.replace(u'.', u'_');
}

} // namespace

QDBusMessage DesktopPortalPeer::methodCall(const QString& interface, const QString& method) const {
    return methodCall(QString(DesktopPortalNames::objectPath), interface, method);
}

QDBusMessage DesktopPortalPeer::methodCall(const QString& path, const QString& interface,
                                           const QString& method) const {
    return QDBusMessage::createMethodCall(owner, path, interface, method);
}

QString DesktopPortalPeer::requestPath(const QString& handleToken) const {
    return DesktopPortalNames::requestPathPrefix + callerPathElement(connection) + u'/' +
           handleToken;
}

QString DesktopPortalPeer::sessionPath(const QString& sessionHandleToken) const {
    return DesktopPortalNames::sessionPathPrefix + callerPathElement(connection) + u'/' +
           sessionHandleToken;
}

} // namespace velmora
