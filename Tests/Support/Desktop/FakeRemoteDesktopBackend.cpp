/*
 * Plays the desktop's side of the remote desktop portal on a test bus, recording what the frontend
 * asks and which keys it sends. handleMessage sorts messages by interface and path;
 * answerPortalMethod then replies at once, except for a Start that is to wait, which is parked in
 * unanswered_ until answerWaitingStarts replies or leaveBus drops it. No state is kept per
 * session: SelectDevices and Start succeed or fail without regard to an earlier CreateSession.
 * Leaving the bus is final, as nothing here connects again.
 */
#include "FakeRemoteDesktopBackend.h"

#include "FakePortalBackendNames.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <utility>

namespace velmora::test {

namespace {

using fakePortalBackend::portalPath;
const QString remoteDesktopInterface = QStringLiteral("org.freedesktop.impl.portal.RemoteDesktop");
using fakePortalBackend::propertiesInterface;
using fakePortalBackend::requestInterface;
using fakePortalBackend::sessionInterface;

// The portal's device types are bits, 1 for keyboard and 2 for pointer, so this is 3.
constexpr std::uint32_t keyboardAndPointer = 1 | 2;

// The portal interface has properties only at the portal's own path, and the session interface
// only at other paths. A mismatch yields an empty map, which GetAll returns as it is and Get turns
// into an error.
QVariantMap propertiesOf(const QString& path, const QString& interface) {
    if (path == portalPath && interface == remoteDesktopInterface) {
        return {{QStringLiteral("version"), 1U},
                {QStringLiteral("AvailableDeviceTypes"), keyboardAndPointer}};
    }
    if (path != portalPath && interface == sessionInterface) {
        return {{QStringLiteral("version"), 1U}};
    }
    return {};
}

using fakePortalBackend::pathArgument;

} // namespace

FakeRemoteDesktopBackend::FakeRemoteDesktopBackend(const PrivatePortalBus& bus)
    : connection_(bus.connect()) {
    onBus_ = connection_.isConnected() &&
             connection_.registerVirtualObject(portalPath, this, QDBusConnection::SubPath) &&
             connection_.registerService(bus.backendBusName());
}

FakeRemoteDesktopBackend::~FakeRemoteDesktopBackend() {
    leaveBus();
}

void FakeRemoteDesktopBackend::leaveBus() {
    // Makes a second call harmless, as when the destructor runs after a test has already left the
    // bus.
    if (!onBus_) {
        return;
    }
    onBus_ = false;
    connection_.unregisterObject(portalPath, QDBusConnection::UnregisterTree);
    // The connection closes only once nothing holds it: then the bus frees
    // the name and fails the calls left unanswered, as for a crash.
    const QString name = connection_.name();
    // The name had to be read first, because the next line replaces the connection it belongs to.
    // Clearing the list also means that answerWaitingStarts finds nothing to answer afterwards.
    unanswered_.clear();
    connection_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name);
}

std::vector<FakeRemoteDesktopBackend::Call>
FakeRemoteDesktopBackend::callsOf(const QString& method) const {
    std::vector<Call> matching;
    for (const Call& call : calls_) {
        if (call.method == method) {
            matching.push_back(call);
        }
    }
    return matching;
}

void FakeRemoteDesktopBackend::closeSession(const QString& sessionPath) {
    // Only the signal is sent; closedSessions_ stays as it is, since it lists the closes the
    // frontend asked for.
    connection_.send(
        QDBusMessage::createSignal(sessionPath, sessionInterface, QStringLiteral("Closed")));
}

bool FakeRemoteDesktopBackend::handleMessage(const QDBusMessage& message,
                                             const QDBusConnection& connection) {
    const QString interface = message.interface();
    if (interface == propertiesInterface) {
        answerProperties(message, connection);
    } else if (interface == remoteDesktopInterface && message.path() == portalPath) {
        answerPortalMethod(message, connection);
    } else if (interface == sessionInterface && message.member() == u"Close") {
        closedSessions_.push_back(message.path());
        connection.send(message.createReply());
    } else if (interface == requestInterface && message.member() == u"Close") {
        // Closing a request does not remove its Start from unanswered_; that one still waits for
        // answerWaitingStarts.
        closedRequests_.push_back(message.path());
        connection.send(message.createReply());
    } else {
        return false;
    }
    return true;
}

void FakeRemoteDesktopBackend::answerProperties(const QDBusMessage& message,
                                                const QDBusConnection& connection) const {
    const QVariantList arguments = message.arguments();
    const QVariantMap properties = propertiesOf(message.path(), arguments.value(0).toString());
    if (message.member() == u"GetAll") {
        connection.send(message.createReply(QVariant::fromValue(properties)));
        return;
    }
    const QString name = arguments.value(1).toString();
    // Properties can only be read, so a Set is answered with the same error as an unknown name.
    if (message.member() != u"Get" || !properties.contains(name)) {
        connection.send(message.createErrorReply(QDBusError::UnknownProperty, name));
        return;
    }
    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(properties.value(name)))));
}

FakeRemoteDesktopBackend::Call FakeRemoteDesktopBackend::record(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // The options come last in all three recorded methods, but not at a fixed place: CreateSession
    // and SelectDevices have four arguments, which puts them at index 3, while Start also carries
    // a parent window, which moves them to index 4.
    Call call{message.member(), pathArgument(arguments.value(0)), pathArgument(arguments.value(1)),
              qdbus_cast<QVariantMap>(arguments.value(arguments.size() - 1))};
    calls_.push_back(call);
    return call;
}

void FakeRemoteDesktopBackend::answerPortalMethod(const QDBusMessage& message,
                                                  const QDBusConnection& connection) {
    const QString method = message.member();
    // Key events go to keyEvents_ and never into calls_, so a test can count the session's set-up
    // calls without them. Argument 1, the options, is skipped.
    if (method == u"NotifyKeyboardKeysym") {
        const QVariantList arguments = message.arguments();
        keyEvents_.push_back({pathArgument(arguments.value(0)), arguments.value(2).toInt(),
                              arguments.value(3).toUInt()});
        connection.send(message.createReply());
        return;
    }
    // The portal's other methods, pointer events among them, are refused with an error and leave
    // no record.
    if (method != u"CreateSession" && method != u"SelectDevices" && method != u"Start") {
        connection.send(message.createErrorReply(QDBusError::UnknownMethod, method));
        return;
    }
    record(message);
    // Response 0 means success; these two methods have no results to report and cannot be told to
    // fail.
    if (method != u"Start") {
        connection.send(message.createReply(QVariantList{0U, QVariantMap()}));
        return;
    }
    if (startAnswer_ == StartAnswer::never) {
        // Tells QtDBus that the reply comes later. The stored copy keeps the sender and serial
        // that createReply needs to address it.
        message.setDelayedReply(true);
        unanswered_.push_back(message);
        return;
    }
    answerStart(message, connection, startAnswer_);
}

void FakeRemoteDesktopBackend::answerStart(const QDBusMessage& message,
                                           const QDBusConnection& connection, StartAnswer answer) {
    std::uint32_t response = 0;
    QVariantMap results;
    switch (answer) {
    case StartAnswer::grantKeyboard:
        // Grants the keyboard bit alone, although AvailableDeviceTypes offers the pointer too.
        results.insert(QStringLiteral("devices"), 1U);
        break;
    case StartAnswer::cancel:
        response = 1;
        break;
    case StartAnswer::fail:
    // Reached only when a test passes never to answerWaitingStarts, because answerPortalMethod
    // parks such a Start before it gets here. The waiting call is then answered like a failure.
    case StartAnswer::never:
        response = 2;
        break;
    }
    connection.send(message.createReply(QVariantList{response, results}));
}

void FakeRemoteDesktopBackend::answerWaitingStarts(StartAnswer answer) {
    // The exchange empties the member before the first reply goes out, so each waiting Start is
    // answered once and a second call finds none.
    for (const QDBusMessage& message : std::exchange(unanswered_, {})) {
        answerStart(message, connection_, answer);
    }
}

QString FakeRemoteDesktopBackend::introspect(const QString& /*path*/) const {
    return {};
}

} // namespace velmora::test
