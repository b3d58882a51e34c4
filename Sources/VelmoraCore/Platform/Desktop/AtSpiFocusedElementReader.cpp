#include "AtSpiFocusedElementReader.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString textInterface = QStringLiteral("org.a11y.atspi.Text");

// AT-SPI state bits (AtspiStateType) and roles (AtspiRole).
constexpr uint stateActive = 1;
constexpr uint stateFocused = 12;
constexpr uint stateShowing = 25;
constexpr uint stateManagesDescendants = 31;
constexpr uint rolePasswordText = 40;

// One accessible object: the bus name of its application and its path.
struct ObjectReference {
    QString service;
    QString path;
};

// A blocking call that gives up at the deadline; none on an error reply or
// when the time is up. Never starts a service that is not running.
std::optional<QList<QVariant>> call(const QDBusConnection& bus, const ObjectReference& object,
                                    const QString& interface, const QString& method,
                                    const QList<QVariant>& arguments, Deadline deadline) {
    const auto remaining =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (remaining <= 0) {
        return std::nullopt;
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(object.service, object.path, interface, method);
    message.setArguments(arguments);
    message.setAutoStartService(false);
    const QDBusMessage reply = bus.call(message, QDBus::Block, static_cast<int>(remaining));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return std::nullopt;
    }
    return reply.arguments();
}

std::optional<QVariant> firstResult(const std::optional<QList<QVariant>>& results) {
    if (!results || results->isEmpty()) {
        return std::nullopt;
    }
    return results->first();
}

std::vector<ObjectReference> children(const QDBusConnection& bus, const ObjectReference& object,
                                      Deadline deadline) {
    const auto result = firstResult(
        call(bus, object, accessibleInterface, QStringLiteral("GetChildren"), {}, deadline));
    if (!result || !result->canConvert<QDBusArgument>()) {
        return {};
    }
    std::vector<ObjectReference> references;
    const auto argument = result->value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString service;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> service >> path;
        argument.endStructure();
        references.push_back({service, path.path()});
    }
    argument.endArray();
    return references;
}

class StateSet {
public:
    explicit StateSet(QList<uint> words) : words_(std::move(words)) {}
    bool contains(uint state) const {
        const auto word = static_cast<qsizetype>(state / 32);
        return word < words_.size() && (words_.at(word) & (1U << (state % 32))) != 0;
    }

private:
    QList<uint> words_;
};

std::optional<StateSet> states(const QDBusConnection& bus, const ObjectReference& object,
                               Deadline deadline) {
    const auto result = firstResult(
        call(bus, object, accessibleInterface, QStringLiteral("GetState"), {}, deadline));
    if (!result) {
        return std::nullopt;
    }
    return StateSet(qdbus_cast<QList<uint>>(*result));
}

std::optional<ObjectReference> applicationOfProcess(const QDBusConnection& bus,
                                                    qint32 processIdentifier, Deadline deadline) {
    const ObjectReference registry{QStringLiteral("org.a11y.atspi.Registry"),
                                   QStringLiteral("/org/a11y/atspi/accessible/root")};
    const ObjectReference busDaemon{QStringLiteral("org.freedesktop.DBus"),
                                    QStringLiteral("/org/freedesktop/DBus")};
    for (const ObjectReference& application : children(bus, registry, deadline)) {
        const auto pid = firstResult(call(bus, busDaemon, QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("GetConnectionUnixProcessID"),
                                          {application.service}, deadline));
        if (pid && pid->toLongLong() == processIdentifier) {
            return application;
        }
    }
    return std::nullopt;
}

// Depth first through what is showing, the active window first. Lists whose
// items the application makes up on demand (tables, long lists) are not
// entered: they can hold millions of rows.
std::optional<ObjectReference> focusedDescendant(const QDBusConnection& bus,
                                                 const ObjectReference& application,
                                                 Deadline deadline) {
    // A stack: the next element to look at is at the back, the active
    // window's first.
    std::vector<ObjectReference> pending = children(bus, application, deadline);
    std::reverse(pending.begin(), pending.end());
    std::stable_partition(pending.begin(), pending.end(), [&](const ObjectReference& window) {
        const auto windowStates = states(bus, window, deadline);
        return !windowStates || !windowStates->contains(stateActive);
    });
    int visited = 0;
    while (!pending.empty() && visited < AtSpiFocusedElementReader::maximumVisitedElements &&
           Clock::now() < deadline) {
        const ObjectReference object = std::move(pending.back());
        pending.pop_back();
        ++visited;
        const auto objectStates = states(bus, object, deadline);
        if (!objectStates || !objectStates->contains(stateShowing)) {
            continue;
        }
        if (objectStates->contains(stateFocused)) {
            return object;
        }
        if (objectStates->contains(stateManagesDescendants)) {
            continue;
        }
        std::vector<ObjectReference> next = children(bus, object, deadline);
        pending.insert(pending.end(), std::make_move_iterator(next.rbegin()),
                       std::make_move_iterator(next.rend()));
    }
    return std::nullopt;
}

std::optional<QString> textBetween(const QDBusConnection& bus, const ObjectReference& object,
                                   int start, int end, Deadline deadline) {
    const auto result = firstResult(
        call(bus, object, textInterface, QStringLiteral("GetText"), {start, end}, deadline));
    if (!result) {
        return std::nullopt;
    }
    return result->toString();
}

std::optional<QString> selection(const QDBusConnection& bus, const ObjectReference& object,
                                 Deadline deadline) {
    const auto count = firstResult(
        call(bus, object, textInterface, QStringLiteral("GetNSelections"), {}, deadline));
    if (!count || count->toInt() < 1) {
        return std::nullopt;
    }
    const auto range =
        call(bus, object, textInterface, QStringLiteral("GetSelection"), {0}, deadline);
    if (!range || range->size() < 2) {
        return std::nullopt;
    }
    const int start = range->at(0).toInt();
    const int end = range->at(1).toInt();
    if (end <= start) {
        return std::nullopt;
    }
    return textBetween(bus, object, start, end, deadline);
}

FocusedElementContent content(const QDBusConnection& bus, const ObjectReference& element,
                              Deadline deadline) {
    const auto role = firstResult(
        call(bus, element, accessibleInterface, QStringLiteral("GetRole"), {}, deadline));
    if (!role || role->toUInt() == rolePasswordText) {
        return {};
    }
    const auto interfaces = firstResult(
        call(bus, element, accessibleInterface, QStringLiteral("GetInterfaces"), {}, deadline));
    if (!interfaces || !interfaces->toStringList().contains(textInterface)) {
        return {};
    }
    return {textBetween(bus, element, 0, -1, deadline), selection(bus, element, deadline)};
}

} // namespace

// A private connection to the accessibility bus.
class AtSpiFocusedElementReader::Session {
public:
    static std::unique_ptr<Session> open(Deadline deadline) {
        const QDBusConnection sessionBus = QDBusConnection::sessionBus();
        if (!sessionBus.isConnected()) {
            return nullptr;
        }
        const auto address = firstResult(
            call(sessionBus, {QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus")},
                 QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"), {}, deadline));
        if (!address || address->toString().isEmpty()) {
            return nullptr;
        }
        static std::atomic<int> nextNumber = 0;
        const QString name =
            QStringLiteral("com.dantrel.accessibility-bus-%1").arg(nextNumber.fetch_add(1));
        auto session = std::unique_ptr<Session>(
            new Session(name, QDBusConnection::connectToBus(address->toString(), name)));
        if (!session->bus_.isConnected()) {
            return nullptr;
        }
        return session;
    }

    ~Session() { QDBusConnection::disconnectFromBus(name_); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const QDBusConnection& bus() const { return bus_; }

private:
    Session(QString name, QDBusConnection bus) : name_(std::move(name)), bus_(std::move(bus)) {}

    QString name_;
    QDBusConnection bus_;
};

AtSpiFocusedElementReader::AtSpiFocusedElementReader(std::chrono::milliseconds timeLimit)
    : timeLimit_(timeLimit) {}

AtSpiFocusedElementReader::~AtSpiFocusedElementReader() = default;

std::optional<FocusedElementContent> AtSpiFocusedElementReader::read(qint32 processIdentifier) {
    const Deadline deadline = Clock::now() + timeLimit_;
    if (session_ && !session_->bus().isConnected()) {
        session_.reset();
    }
    if (!session_) {
        session_ = Session::open(deadline);
    }
    if (!session_) {
        return std::nullopt;
    }
    const QDBusConnection& bus = session_->bus();
    const auto application = applicationOfProcess(bus, processIdentifier, deadline);
    if (!application) {
        return std::nullopt;
    }
    const auto element = focusedDescendant(bus, *application, deadline);
    if (!element) {
        return std::nullopt;
    }
    return content(bus, *element, deadline);
}

} // namespace velmora
