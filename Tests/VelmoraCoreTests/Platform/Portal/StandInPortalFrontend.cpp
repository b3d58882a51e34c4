/*
 * Plays a desktop portal on a test's bus: it takes the portal's service name, answers calls and
 * records them for the test to inspect. Messages below the portal's path reach handleMessage,
 * which answers property reads directly and records other calls before replying. RemoteDesktop
 * calls, apart from key events, get a request path and right after it a successful Response, so no
 * dialog ever stays open.
 */
#include "StandInPortalFrontend.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace velmora::test {

namespace {

const QString standInPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString standInRegistry = QStringLiteral("org.freedesktop.host.portal.Registry");
const QString standInRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");

// The caller's part of the frontend's object paths.
QString pathElementOf(const QString& caller) {
    // ":1.7" becomes "1_7", as an object path element may hold only letters, digits and
    // underscores.
    return caller.mid(1).replace(u'.', u'_');
}

} // namespace

StandInPortalFrontend::StandInPortalFrontend(const PrivatePortalBus& bus)
    : connection_(bus.connect()) {
    // The object is registered before the name is taken, so that a client who sees the name appear
    // finds something to answer it. The chain stops at the first step that fails.
    onBus_ = connection_.isConnected() &&
             connection_.registerVirtualObject(standInPath, this, QDBusConnection::SubPath) &&
             connection_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

StandInPortalFrontend::~StandInPortalFrontend() {
    // Leaves the bus as a frontend that ends does.
    connection_.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    connection_.unregisterObject(standInPath, QDBusConnection::UnregisterTree);
}

QStringList StandInPortalFrontend::methods() const {
    QStringList names;
    for (const Call& call : calls_) {
        names << call.method;
    }
    return names;
}

std::optional<StandInPortalFrontend::Call>
StandInPortalFrontend::firstCallOf(const QString& method) const {
    for (const Call& call : calls_) {
        if (call.method == method) {
            return call;
        }
    }
    return std::nullopt;
}

bool StandInPortalFrontend::handleMessage(const QDBusMessage& message,
                                          const QDBusConnection& connection) {
    // Left out of calls_, so that the number of property reads does not disturb a test's expected
    // list of methods.
    if (message.interface() == u"org.freedesktop.DBus.Properties" && message.member() == u"Get") {
        answerVersion(message, connection);
        return true;
    }
    const QVariantList arguments = message.arguments();
    // The options are the last argument of the calls that have them. For a key event that argument
    // is the key's state, and the cast gives an empty map.
    const Call call{message.member(), arguments,
                    arguments.isEmpty() ? QVariantMap()
                                        : qdbus_cast<QVariantMap>(arguments.constLast())};
    calls_.push_back(call);
    if (message.interface() == standInRegistry && call.method == u"Register") {
        connection.send(message.createReply());
    } else if (message.interface() == standInRemoteDesktop) {
        answerRemoteDesktop(message, connection, call);
    } else {
        // Session.Close and Request.Close.
        connection.send(message.createReply());
    }
    // Tells Qt that the message was handled; false would make it send an error reply.
    return true;
}

void StandInPortalFrontend::answerVersion(const QDBusMessage& message,
                                          const QDBusConnection& connection) const {
    const QString interface = message.arguments().value(0).toString();
    if (interface == standInRegistry) {
        // Get returns a variant, so the number is wrapped in a QDBusVariant; a bare number would
        // give the reply another signature.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1U))));
    } else if (interface == standInRemoteDesktop) {
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(2U))));
    } else {
        connection.send(message.createErrorReply(QDBusError::InvalidArgs,
                                                 QStringLiteral("No such interface ") + interface));
    }
}

void StandInPortalFrontend::answerRemoteDesktop(const QDBusMessage& message,
                                                const QDBusConnection& connection,
                                                const Call& call) {
    if (call.method == u"NotifyKeyboardKeysym") {
        connection.send(message.createReply());
        return;
    }
    const QString caller = pathElementOf(message.service());
    // Built from the caller's own handle_token, so the caller can work out the path and listen
    // there before it calls.
    const QString requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/") +
                                caller + u'/' + call.options.value("handle_token").toString();
    // Sent before the Response; the bus keeps the order of messages from one connection.
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(requestPath))));

    QVariantMap results;
    if (call.method == u"CreateSession") {
        results.insert(QStringLiteral("session_handle"),
                       QStringLiteral("/org/freedesktop/portal/desktop/session/") + caller + u'/' +
                           call.options.value("session_handle_token").toString());
    } else if (call.method == u"Start") {
        results.insert(QStringLiteral("devices"), 1U);
        results.insert(QStringLiteral("restore_token"), restoreTokenGiven);
    }
    QDBusMessage response = QDBusMessage::createSignal(
        requestPath, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    // Code 0 is success, followed by the results, which stay empty for SelectDevices.
    response << 0U << results;
    connection.send(response);
}

QString StandInPortalFrontend::introspect(const QString& /*path*/) const {
    return {};
}

} // namespace velmora::test
