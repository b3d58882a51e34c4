/*
 * Plays the tray's D-Bus service so that programs find a panel to register with. Construction puts
 * a virtual object and then the well-known name on the connection; from then on QtDBus passes
 * calls on that object to handleMessage(), which answers property reads and registrations by hand.
 * Registered items collect in items_, which the property and the accessor both read.
 */
#include "StatusNotifierWatcher.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace dantrel::test {
namespace {

const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

StatusNotifierWatcher::StatusNotifierWatcher(QDBusConnection connection)
    : connection_(std::move(connection)) {
    // The object comes before the name, so a program that sees the name appear finds the object in
    // place. A name that can't be had leaves registered_ false.
    registered_ =
        connection_.registerVirtualObject(watcherPath, this, QDBusConnection::SingleNode) &&
        connection_.registerService(watcherName);
}

StatusNotifierWatcher::~StatusNotifierWatcher() {
    // The reverse order: the name goes first, while the object can still answer.
    connection_.unregisterService(watcherName);
    connection_.unregisterObject(watcherPath);
}

QVariant StatusNotifierWatcher::property(const QString& name) const {
    if (name == u"RegisteredStatusNotifierItems") {
        return items_;
    }
    if (name == u"IsStatusNotifierHostRegistered") {
        // Tells programs that a panel is there to show their icons, without one having registered.
        return true;
    }
    if (name == u"ProtocolVersion") {
        return 0;
    }
    return {};
}

// Returning true says that the call was answered here; on false QtDBus replies to the caller with
// an error.
bool StatusNotifierWatcher::handleMessage(const QDBusMessage& message,
                                          const QDBusConnection& connection) {
    const QString member = message.member();
    if (message.interface() == u"org.freedesktop.DBus.Properties") {
        if (member == u"Get") {
            // Get carries the interface name and then the property name, hence index 1. The value
            // travels inside a QDBusVariant, as the Properties interface demands.
            connection.send(message.createReply(QVariant::fromValue(
                QDBusVariant(property(message.arguments().value(1).toString())))));
        } else if (member == u"GetAll") {
            QVariantMap all;
            for (const char* name : {"RegisteredStatusNotifierItems",
                                     "IsStatusNotifierHostRegistered", "ProtocolVersion"}) {
                all.insert(QString::fromLatin1(name), property(QString::fromLatin1(name)));
            }
            connection.send(message.createReply(all));
        } else {
            return false;
        }
        return true;
    }
    if (member == u"RegisterStatusNotifierItem") {
        const QString service = message.arguments().value(0).toString();
        // An item may register with only an object path. The caller's bus name is then put in
        // front, so "/Item" from ":1.42" becomes ":1.42/Item"; a service name is kept as it is.
        const QString item = service.startsWith(u'/') ? message.service() + service : service;
        items_.append(item);
        connection.send(message.createReply());
        QDBusMessage announced = QDBusMessage::createSignal(
            watcherPath, watcherName, QStringLiteral("StatusNotifierItemRegistered"));
        announced << item;
        connection.send(announced);
        return true;
    }
    if (member == u"RegisterStatusNotifierHost") {
        connection.send(message.createReply());
        return true;
    }
    return false;
}

// Describes the object to callers that introspect it. The text is separate from the code that
// answers, so a change to the methods or properties above has to be repeated here.
QString StatusNotifierWatcher::introspect(const QString& /*path*/) const {
    return QStringLiteral(
        "<interface name=\"org.kde.StatusNotifierWatcher\">"
        "<method name=\"RegisterStatusNotifierItem\"><arg type=\"s\" direction=\"in\"/></method>"
        "<method name=\"RegisterStatusNotifierHost\"><arg type=\"s\" direction=\"in\"/></method>"
        "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
        "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
        "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
        "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
        "<signal name=\"StatusNotifierItemUnregistered\"><arg type=\"s\"/></signal>"
        "<signal name=\"StatusNotifierHostRegistered\"/>"
        "</interface>");
}

} // namespace dantrel::test
