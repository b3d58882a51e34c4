#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include <map>
#include <vector>

namespace dantrel::test {

// One Notify call as the service received it, with the id it answered.
struct RecordedNotification {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
    uint id = 0;
};

// A desktop notification service (org.freedesktop.Notifications) for tests,
// on a private connection to the session bus: it answers on that
// connection's unique name, so test processes running side by side never
// share one. It records every Notify call, keeps the notices "on screen"
// (a Notify that names a notice on screen replaces it and keeps its id),
// and emits ActionInvoked and NotificationClosed on request. Used on the
// main thread; the notifier under test must call it asynchronously.
//
// Kept in this header alone: the support library is built without QtDBus.
class FakeNotificationService final : public QDBusVirtualObject {
public:
    static constexpr QLatin1StringView path{"/org/freedesktop/Notifications"};
    static constexpr QLatin1StringView interface { "org.freedesktop.Notifications" };

    FakeNotificationService()
        : connectionName_(QStringLiteral("dantrel-fake-notifications-") +
                          QUuid::createUuid().toString(QUuid::Id128))
        , connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)) {
        registered_ = connection_.isConnected() &&
                      connection_.registerVirtualObject(path, this, QDBusConnection::SingleNode);
    }

    // The desktop's own notification service on the bus at `busAddress`: it
    // also owns the well-known name, for programs of a session that run
    // beside the test.
    explicit FakeNotificationService(const QString& busAddress)
        : connectionName_(QStringLiteral("dantrel-fake-notifications-") +
                          QUuid::createUuid().toString(QUuid::Id128))
        , connection_(QDBusConnection::connectToBus(busAddress, connectionName_)) {
        registered_ = connection_.isConnected() &&
                      connection_.registerVirtualObject(path, this, QDBusConnection::SingleNode) &&
                      connection_.registerService(QString(interface));
    }

    ~FakeNotificationService() override {
        connection_.unregisterObject(path);
        QDBusConnection::disconnectFromBus(connectionName_);
    }

    FakeNotificationService(const FakeNotificationService&) = delete;
    FakeNotificationService& operator=(const FakeNotificationService&) = delete;

    bool isRegistered() const { return registered_; }
    // The bus name to send calls to.
    QString serviceName() const { return connection_.baseService(); }

    const std::vector<RecordedNotification>& notifyCalls() const { return notifyCalls_; }
    int serverInformationRequests() const { return serverInformationRequests_; }

    std::vector<RecordedNotification> notificationsOnScreen() const {
        std::vector<RecordedNotification> shown;
        for (const auto& [id, notification] : onScreen_) {
            shown.push_back(notification);
        }
        return shown;
    }

    // As when the user chooses the action `key` on notice `id`.
    void invokeAction(uint id, const QString& key) {
        emitSignal(QStringLiteral("ActionInvoked"), {id, key});
    }

    // As when the notice goes away; reason 2 is "dismissed by the user".
    void close(uint id, uint reason = 2) {
        onScreen_.erase(id);
        emitSignal(QStringLiteral("NotificationClosed"), {id, reason});
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != interface) {
            return false;
        }
        const QString member = message.member();
        if (member == u"Notify") {
            connection.send(message.createReply(QVariant::fromValue(recordNotify(message))));
        } else if (member == u"GetServerInformation") {
            ++serverInformationRequests_;
            connection.send(message.createReply(
                QVariantList{QStringLiteral("Fake"), QStringLiteral("Dantrel tests"),
                             QStringLiteral("1.0"), QStringLiteral("1.2")}));
        } else if (member == u"GetCapabilities") {
            connection.send(message.createReply(
                QVariant(QStringList{QStringLiteral("actions"), QStringLiteral("body")})));
        } else if (member == u"CloseNotification") {
            close(message.arguments().value(0).toUInt(), 3);
            connection.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }

    QString introspect(const QString& /*path*/) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.Notifications\">"
            "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"u\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/>"
            "<arg type=\"i\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/></method>"
            "<method name=\"GetServerInformation\"><arg type=\"s\" direction=\"out\"/>"
            "<arg type=\"s\" direction=\"out\"/><arg type=\"s\" direction=\"out\"/>"
            "<arg type=\"s\" direction=\"out\"/></method>"
            "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
            "<method name=\"CloseNotification\"><arg type=\"u\" direction=\"in\"/></method>"
            "<signal name=\"ActionInvoked\"><arg type=\"u\"/><arg type=\"s\"/></signal>"
            "<signal name=\"NotificationClosed\"><arg type=\"u\"/><arg type=\"u\"/></signal>"
            "</interface>");
    }

private:
    uint recordNotify(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        RecordedNotification notification{
            arguments.value(0).toString(),
            arguments.value(1).toUInt(),
            arguments.value(2).toString(),
            arguments.value(3).toString(),
            arguments.value(4).toString(),
            qdbus_cast<QStringList>(arguments.value(5)),
            qdbus_cast<QVariantMap>(arguments.value(6)),
            arguments.value(7).toInt(),
            0,
        };
        const bool replaces =
            notification.replacesId != 0 && onScreen_.contains(notification.replacesId);
        notification.id = replaces ? notification.replacesId : nextId_++;
        onScreen_.insert_or_assign(notification.id, notification);
        notifyCalls_.push_back(notification);
        return notification.id;
    }

    void emitSignal(const QString& name, const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
        signal.setArguments(arguments);
        connection_.send(signal);
    }

    QString connectionName_;
    QDBusConnection connection_;
    bool registered_ = false;
    uint nextId_ = 1;
    std::vector<RecordedNotification> notifyCalls_;
    std::map<uint, RecordedNotification> onScreen_;
    int serverInformationRequests_ = 0;
};

} // namespace dantrel::test
