/*
 * Plays the desktop's side of the global shortcuts portal on a test bus. QtDBus hands each
 * incoming message to handleMessage, which sorts it by interface; portal methods go on to
 * answerPortalMethod, which reads the arguments, updates the stored bindings, notes the call and
 * replies with a response code and a result map. Two maps carry the state: bound_ is keyed by the
 * full session path and lasts as long as the session, registered_ is keyed by the path's last
 * element and outlives it. The emit methods and closeSession send signals the other way, at the
 * test's command.
 */
#include "FakeGlobalShortcutsBackend.h"

#include "FakePortalBackendNames.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>

#include <algorithm>

namespace velmora::test {
namespace {

using fakePortalBackend::portalPath;
const QString globalShortcutsInterface =
    QStringLiteral("org.freedesktop.impl.portal.GlobalShortcuts");
using fakePortalBackend::propertiesInterface;
using fakePortalBackend::requestInterface;
using fakePortalBackend::sessionInterface;

using Shortcut = FakeGlobalShortcutsBackend::Shortcut;

} // namespace
} // namespace velmora::test

// Lets QVariant carry a Shortcut. The macro must stand at global scope, so the namespace is closed
// before it and opened again after it.
Q_DECLARE_METATYPE(velmora::test::FakeGlobalShortcutsBackend::Shortcut)

namespace velmora::test {

// Found by argument-dependent look-up, beside the type they marshal.
QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut) {
    // On the bus a shortcut is a structure of a string and a string-to-variant map, in that order.
    // The reading operator below has to take the fields in the same order.
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

using fakePortalBackend::pathArgument;

// QtDBus delivers a list of structures still marshalled, inside a QDBusArgument; the cast unpacks
// it with the reading operator above.
std::vector<Shortcut> shortcutsIn(const QVariant& argument) {
    const auto list = qdbus_cast<QList<Shortcut>>(argument.value<QDBusArgument>());
    return {list.begin(), list.end()};
}

// QList, not std::vector, is the type the constructor registers with QtDBus, so the list is
// converted before it goes into a message.
QVariant listOf(const std::vector<Shortcut>& shortcuts) {
    return QVariant::fromValue(QList<Shortcut>(shortcuts.begin(), shortcuts.end()));
}

// The session token: the last element of the session's path.
QString tokenOf(const QString& sessionPath) {
    // For ".../session/1_42/tok" this gives "tok". A later session whose path differs in the
    // middle but ends in "tok" therefore finds the same bindings.
    return sessionPath.section(u'/', -1);
}

// The pointer leads into the given vector and holds only until that vector grows; null means the
// id is not there.
const Shortcut* find(const std::vector<Shortcut>& shortcuts, const QString& id) {
    const auto found = std::find_if(shortcuts.begin(), shortcuts.end(),
                                    [&](const Shortcut& shortcut) { return shortcut.id == id; });
    return found == shortcuts.end() ? nullptr : &*found;
}

} // namespace

FakeGlobalShortcutsBackend::FakeGlobalShortcutsBackend(const PrivatePortalBus& bus)
    : connection_(bus.connect()), busName_(bus.backendBusName()) {
    // Both types must be registered before the first message that carries shortcuts: QtDBus needs
    // the signature and the operators to pack or unpack them.
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    // SubPath sends messages for the session and request objects, which live below portalPath, to
    // this one object too. The name is claimed last, so whoever sees it on the bus finds the
    // object already there. A failed step skips the rest and leaves onBus_ false.
    onBus_ = connection_.isConnected() &&
             connection_.registerVirtualObject(portalPath, this, QDBusConnection::SubPath) &&
             connection_.registerService(busName_);
}

FakeGlobalShortcutsBackend::~FakeGlobalShortcutsBackend() {
    if (onBus_) {
        connection_.unregisterObject(portalPath, QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(connection_.name());
    }
}

std::vector<FakeGlobalShortcutsBackend::Call>
FakeGlobalShortcutsBackend::callsOf(const QString& method) const {
    std::vector<Call> matching;
    for (const Call& call : calls_) {
        if (call.method == method) {
            matching.push_back(call);
        }
    }
    return matching;
}

std::vector<Shortcut> FakeGlobalShortcutsBackend::registeredUnder(const QString& token) const {
    // Looked up with find, so that asking about an unknown token adds no entry; it gives the same
    // empty list as a token with nothing bound.
    const auto found = registered_.find(token);
    return found == registered_.end() ? std::vector<Shortcut>() : found->second;
}

bool FakeGlobalShortcutsBackend::restart() {
    // When the name cannot be given up, the sessions stay as they were. Otherwise only bound_ is
    // cleared: the connection, the registered object, registered_, the recorded calls and the
    // counters carry on over the restart.
    if (!onBus_ || !connection_.unregisterService(busName_)) {
        return false;
    }
    bound_.clear();
    return connection_.registerService(busName_);
}

void FakeGlobalShortcutsBackend::emitActivated(const QString& sessionPath,
                                               const QString& shortcutId,
                                               std::uint64_t timestampMs) {
    emitShortcutSignal(QStringLiteral("Activated"), sessionPath, shortcutId, timestampMs);
}

void FakeGlobalShortcutsBackend::emitDeactivated(const QString& sessionPath,
                                                 const QString& shortcutId,
                                                 std::uint64_t timestampMs) {
    emitShortcutSignal(QStringLiteral("Deactivated"), sessionPath, shortcutId, timestampMs);
}

void FakeGlobalShortcutsBackend::emitShortcutSignal(const QString& name, const QString& sessionPath,
                                                    const QString& shortcutId,
                                                    std::uint64_t timestampMs) {
    QDBusMessage signal = QDBusMessage::createSignal(portalPath, globalShortcutsInterface, name);
    // The arguments are session, shortcut id, timestamp and options. The path is wrapped to travel
    // as an object path instead of a string, and the timestamp is cast because QtDBus knows
    // qulonglong but not unsigned long, which std::uint64_t is on 64-bit Linux.
    signal << QVariant::fromValue(QDBusObjectPath(sessionPath)) << shortcutId
           << QVariant::fromValue(qulonglong(timestampMs)) << QVariantMap();
    connection_.send(signal);
}

void FakeGlobalShortcutsBackend::emitShortcutsChanged(const QString& sessionPath,
                                                      const std::vector<Shortcut>& shortcuts) {
    // Sends the signal and nothing more: bound_ and registered_ keep their contents, so a later
    // ListShortcuts still answers with the list from before.
    QDBusMessage signal = QDBusMessage::createSignal(portalPath, globalShortcutsInterface,
                                                     QStringLiteral("ShortcutsChanged"));
    signal << QVariant::fromValue(QDBusObjectPath(sessionPath)) << listOf(shortcuts);
    connection_.send(signal);
}

void FakeGlobalShortcutsBackend::closeSession(const QString& sessionPath) {
    // The path is free again for a CreateSession under refuseSessionsAtHeldPaths. closedSessions_
    // gets no entry, as it holds only the closes that came from the frontend.
    bound_.erase(sessionPath);
    connection_.send(
        QDBusMessage::createSignal(sessionPath, sessionInterface, QStringLiteral("Closed")));
}

bool FakeGlobalShortcutsBackend::handleMessage(const QDBusMessage& message,
                                               const QDBusConnection& connection) {
    const QString interface = message.interface();
    if (interface == propertiesInterface) {
        answerProperties(message, connection);
    } else if (interface == globalShortcutsInterface && message.path() == portalPath) {
        answerPortalMethod(message, connection);
    } else if (interface == sessionInterface && message.member() == u"Close") {
        // Both the record and the release of the path come before the reply, so a caller that has
        // its answer can rely on them.
        closedSessions_.push_back(message.path());
        bound_.erase(message.path());
        connection.send(message.createReply());
    } else if (interface == requestInterface && message.member() == u"Close") {
        // Nothing needs cancelling here: each portal call is answered before handleMessage
        // returns, so no request is left open.
        connection.send(message.createReply());
    } else {
        // False tells QtDBus that the message was not handled here.
        return false;
    }
    return true;
}

void FakeGlobalShortcutsBackend::answerProperties(const QDBusMessage& message,
                                                  const QDBusConnection& connection) const {
    const QVariantList arguments = message.arguments();
    // value() gives an empty variant for a missing argument, so a short call ends up as an unknown
    // interface or property instead of reading out of range.
    const QString interface = arguments.value(0).toString();
    const bool known = interface == globalShortcutsInterface || interface == sessionInterface;
    // 1U and not 1: the portal's version is an unsigned integer, and the variant's type decides
    // what goes over the bus.
    const QVariantMap properties =
        known ? QVariantMap{{QStringLiteral("version"), 1U}} : QVariantMap();
    if (message.member() == u"GetAll") {
        connection.send(message.createReply(QVariant::fromValue(properties)));
        return;
    }
    const QString name = arguments.value(1).toString();
    // A Set also ends here, as does a Get of a name the interface lacks. GetAll on an unknown
    // interface has already been answered with an empty map.
    if (message.member() != u"Get" || !properties.contains(name)) {
        connection.send(message.createErrorReply(QDBusError::UnknownProperty, name));
        return;
    }
    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(properties.value(name)))));
}

std::vector<Shortcut>
FakeGlobalShortcutsBackend::boundFrom(const std::vector<Shortcut>& requested) const {
    std::vector<Shortcut> bound;
    for (const Shortcut& shortcut : requested) {
        // A description set by the test wins, even an empty one. With "Ctrl+K" preferred and
        // "Meta+K" described for that id, the result says "Meta+K"; without a description it says
        // "Ctrl+K". The other properties of the request are dropped.
        const auto described = triggerDescriptions_.find(shortcut.id);
        const QString trigger = described != triggerDescriptions_.end()
                                    ? described->second
                                    : shortcut.properties.value("preferred_trigger").toString();
        bound.push_back({shortcut.id,
                         {{QStringLiteral("description"), shortcut.properties.value("description")},
                          {QStringLiteral("trigger_description"), trigger}}});
    }
    return bound;
}

void FakeGlobalShortcutsBackend::createSession(const Call& call) {
    // The first session under a token creates its empty entry here. The reference is written
    // through below, so new shortcuts land in registered_ directly.
    std::vector<Shortcut>& registered = registered_[tokenOf(call.sessionPath)];
    if (desktop_ == Desktop::asksInDialog) {
        // The new session starts with a copy of what the token has bound; shortcuts carried by the
        // call are recorded but have no effect.
        bound_[call.sessionPath] = registered;
        return;
    }
    // Registered at once; a shortcut known already keeps its trigger.
    std::vector<Shortcut> listed;
    // If "a" is registered with Ctrl+A and the call asks for "a" with Ctrl+B and "b" with Ctrl+C,
    // the session lists "a" with Ctrl+A and "b" with Ctrl+C, and "b" is added to the registered
    // ones. Registered shortcuts the call does not name stay registered but are not listed.
    for (const Shortcut& bound : boundFrom(call.shortcuts)) {
        const Shortcut* const known = find(registered, bound.id);
        if (known == nullptr) {
            registered.push_back(bound);
        }
        listed.push_back(known != nullptr ? *known : bound);
    }
    bound_[call.sessionPath] = listed;
}

void FakeGlobalShortcutsBackend::showBindWindow() {
    // Counted for each BindShortcuts before the answer is chosen, so refused and cancelled binds
    // count as well.
    if (desktop_ == Desktop::asksInDialog) {
        ++dialogsShown_;
    } else {
        ++settingsOpened_;
    }
}

void FakeGlobalShortcutsBackend::answerPortalMethod(const QDBusMessage& message,
                                                    const QDBusConnection& connection) {
    const QString method = message.member();
    const QVariantList arguments = message.arguments();
    // Argument 0 is the request's path and argument 1 the session's; the three methods handled
    // below agree on that.
    Call call{method, pathArgument(arguments.value(1)), {}, {}};
    std::uint32_t response = 0;
    QVariantMap results;
    if (method == u"CreateSession") {
        call.options = qdbus_cast<QVariantMap>(arguments.value(3));
        if (call.options.contains(QStringLiteral("shortcuts"))) {
            call.shortcuts = shortcutsIn(call.options.value(QStringLiteral("shortcuts")));
        }
        // A path is held while bound_ has an entry for it, even an empty one. A refusal leaves
        // both maps alone, but the call is still recorded below.
        if (refusesSessions_ || (refusesHeldPaths_ && bound_.contains(call.sessionPath))) {
            response = 2;
        } else {
            createSession(call);
        }
    } else if (method == u"BindShortcuts") {
        call.shortcuts = shortcutsIn(arguments.value(2));
        call.options = qdbus_cast<QVariantMap>(arguments.value(4));
        showBindWindow();
        switch (bindAnswer_) {
        case BindAnswer::bind:
            // A bind replaces the token's whole list: with "a" and "b" registered, binding only
            // "b" leaves just "b". Refusing or cancelling keeps the earlier bindings and returns
            // no shortcuts.
            bound_[call.sessionPath] = boundFrom(call.shortcuts);
            registered_[tokenOf(call.sessionPath)] = bound_[call.sessionPath];
            results.insert(QStringLiteral("shortcuts"), listOf(bound_[call.sessionPath]));
            break;
        case BindAnswer::refuse:
            response = 2;
            break;
        case BindAnswer::cancel:
            response = 1;
            break;
        }
    } else if (method == u"ListShortcuts") {
        results.insert(QStringLiteral("shortcuts"), listOf(bound_[call.sessionPath]));
    } else {
        // An unknown method gets an error and does not show up in calls().
        connection.send(message.createErrorReply(QDBusError::UnknownMethod, method));
        return;
    }
    calls_.push_back(call);
    connection.send(message.createReply(QVariantList{response, results}));
}

QString FakeGlobalShortcutsBackend::introspect(const QString& /*path*/) const {
    return {};
}

} // namespace velmora::test
