/*
 * Sends blocking D-Bus calls over a private connection to the accessibility bus and turns the
 * replies into plain values, with none or an empty list for whatever fails. open() gets the
 * address from the session bus and connects; children(), states(), name() and processOf() then
 * work on that connection. Their calls pass through callForValue() and call() to blockingCall(),
 * which checks the names, works out the time left and compares the reply's signature. The deadline
 * is a point in time, so calls given the same one share a single budget.
 */
#include "AtSpiBus.h"

#include "DBusNames.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <atomic>
#include <utility>

namespace velmora {

const QString AtSpiBus::accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString AtSpiBus::textInterface = QStringLiteral("org.a11y.atspi.Text");
const AtSpiBus::Object AtSpiBus::registryRoot{QStringLiteral("org.a11y.atspi.Registry"),
                                              QStringLiteral("/org/a11y/atspi/accessible/root")};

namespace {

const QString stringSignature = QStringLiteral("s");

// A blocking call on bus that gives up at the deadline, answered by a reply
// of replySignature. Never starts a service that is not running.
std::optional<QList<QVariant>>
blockingCall(const QDBusConnection& bus, const AtSpiBus::Object& object, const QString& interface,
             const QString& method, const QList<QVariant>& arguments, const QString& replySignature,
             AtSpiBus::Deadline deadline) {
    if (!DBusNames::isValidBusName(object.service) || !DBusNames::isValidObjectPath(object.path)) {
        return std::nullopt;
    }
    // Rounded up, so that 0.4 ms left gives a timeout of 1 ms and not 0. A passed deadline gives
    // zero or less and is turned away below, which also keeps out -1, the value Qt takes to mean
    // its default timeout.
    const auto remaining =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - AtSpiBus::Clock::now()).count();
    if (remaining <= 0) {
        return std::nullopt;
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(object.service, object.path, interface, method);
    message.setArguments(arguments);
    message.setAutoStartService(false);
    const QDBusMessage reply = bus.call(message, QDBus::Block, static_cast<int>(remaining));
    // Qt reports a timeout as an error message, so the type test covers it together with errors
    // sent by the other side.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != replySignature) {
        return std::nullopt;
    }
    return reply.arguments();
}

// Takes the optional as it comes, so a failed call and a reply with no argument or several end the
// same way.
std::optional<QVariant> only(const std::optional<QList<QVariant>>& results) {
    if (!results || results->size() != 1) {
        return std::nullopt;
    }
    return results->first();
}

} // namespace

std::unique_ptr<AtSpiBus> AtSpiBus::open(const QDBusConnection& sessionBus, Deadline deadline) {
    if (!sessionBus.isConnected()) {
        return nullptr;
    }
    const auto address = only(
        blockingCall(sessionBus, {QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus")},
                     QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"), {},
                     stringSignature, deadline));
    if (!address || address->toString().isEmpty()) {
        return nullptr;
    }
    // Qt keeps connections by name for the whole process, and connecting under a name in use
    // returns the existing one. The counter gives each AtSpiBus its own, so that closing one does
    // not cut off another; it is atomic because open() may run on several threads.
    static std::atomic<int> nextNumber = 0;
    const QString name =
        QStringLiteral("com.dantrel.accessibility-bus-%1").arg(nextNumber.fetch_add(1));
    // Wrapped before the connection is tested, so that after a failure the destructor still
    // removes the name from Qt's list. make_unique cannot reach the private constructor.
    auto bus = std::unique_ptr<AtSpiBus>(
        new AtSpiBus(name, QDBusConnection::connectToBus(address->toString(), name)));
    if (!bus->isConnected()) {
        return nullptr;
    }
    return bus;
}

AtSpiBus::AtSpiBus(QString connectionName, QDBusConnection bus)
    : connectionName_(std::move(connectionName)), bus_(std::move(bus)) {}

AtSpiBus::~AtSpiBus() {
    // Qt holds a reference of its own under this name, so letting bus_ go would not close the
    // connection.
    QDBusConnection::disconnectFromBus(connectionName_);
}

std::optional<QList<QVariant>> AtSpiBus::call(const Object& object, const QString& interface,
                                              const QString& method,
                                              const QList<QVariant>& arguments,
                                              const QString& replySignature,
                                              Deadline deadline) const {
    return blockingCall(bus_, object, interface, method, arguments, replySignature, deadline);
}

std::optional<QVariant> AtSpiBus::callForValue(const Object& object, const QString& interface,
                                               const QString& method,
                                               const QList<QVariant>& arguments,
                                               const QString& replySignature,
                                               Deadline deadline) const {
    return only(call(object, interface, method, arguments, replySignature, deadline));
}

std::vector<AtSpiBus::Object> AtSpiBus::children(const Object& object, Deadline deadline) const {
    const auto result = callForValue(object, accessibleInterface, QStringLiteral("GetChildren"), {},
                                     QStringLiteral("a(so)"), deadline);
    // Qt hands over an array of structures undecoded, as a QDBusArgument that has to be read step
    // by step.
    if (!result || !result->canConvert<QDBusArgument>()) {
        return {};
    }
    std::vector<Object> references;
    bool addressable = true;
    const auto argument = result->value<QDBusArgument>();
    // Read to the end whatever it holds: a reading left inside the array
    // keeps what Qt made for it.
    argument.beginArray();
    while (!argument.atEnd()) {
        QString service;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> service >> path;
        argument.endStructure();
        // Goes from true to false only: valid, malformed, valid ends as false. The path is not
        // tested here, since blockingCall() checks it before a call goes to it.
        addressable = addressable && DBusNames::isValidBusName(service);
        references.push_back({service, path.path()});
    }
    argument.endArray();
    // One name that cannot be addressed spoils the list: the reply counts
    // as no answer.
    if (!addressable) {
        return {};
    }
    return references;
}

std::optional<AtSpiBus::StateSet> AtSpiBus::states(const Object& object, Deadline deadline) const {
    const auto result = callForValue(object, accessibleInterface, QStringLiteral("GetState"), {},
                                     QStringLiteral("au"), deadline);
    if (!result) {
        return std::nullopt;
    }
    // The reply is a list of 32-bit words. State 1 (active) is bit 1 of word 0, and a state beyond
    // the last word counts as not set, so an empty list means no states, not a failure.
    return StateSet(qdbus_cast<QList<uint>>(*result));
}

std::optional<QString> AtSpiBus::name(const Object& object, Deadline deadline) const {
    const auto result = callForValue(
        object, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
        {accessibleInterface, QStringLiteral("Name")}, QStringLiteral("v"), deadline);
    if (!result || !result->canConvert<QDBusVariant>()) {
        return std::nullopt;
    }
    const QVariant value = result->value<QDBusVariant>().variant();
    // The signature "v" says nothing about what the variant holds, so its type is checked here;
    // toString() alone would turn a number into text as well.
    if (value.metaType() != QMetaType::fromType<QString>()) {
        return std::nullopt;
    }
    const QString text = value.toString();
    // An empty name becomes none, so callers have one case for a missing name.
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

// Asks the bus itself, with the application's bus name as the argument, so a hung application does
// not hold up the answer. The object's path plays no part.
std::optional<qint32> AtSpiBus::processOf(const Object& application, Deadline deadline) const {
    const auto pid = callForValue(
        {QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")},
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"),
        {application.service}, QStringLiteral("u"), deadline);
    if (!pid) {
        return std::nullopt;
    }
    return static_cast<qint32>(pid->toUInt());
}

} // namespace velmora
