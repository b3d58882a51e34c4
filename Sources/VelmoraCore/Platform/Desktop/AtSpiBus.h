#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

// The desktop's accessibility bus (AT-SPI), as the readers of other
// applications' windows and elements use it: a private connection, opened
// through the session bus's org.a11y.Bus, and blocking calls that each give
// up at a deadline, so that a hung application yields nothing instead of
// holding the caller. The accessibility bus is never started from here.
//
// Any application registered there answers, so every reply is taken as it
// comes from a stranger: its signature is checked before it is read, and
// every bus name and object path is checked before a call goes to it (libdbus
// aborts the process on a message addressed to a malformed name). A reply of
// another signature, or one that names a malformed object, counts as no
// answer. Used from one thread.
class AtSpiBus {
public:
    using Clock = std::chrono::steady_clock;
    using Deadline = Clock::time_point;

    // One accessible object: the bus name of its application and its path.
    struct Object {
        QString service;
        QString path;
    };

    // AT-SPI state bits (AtspiStateType).
    class StateSet {
    public:
        static constexpr uint active = 1;
        static constexpr uint focused = 12;
        static constexpr uint showing = 25;
        static constexpr uint managesDescendants = 31;

        explicit StateSet(QList<uint> words) : words_(std::move(words)) {}
        bool contains(uint state) const {
            const auto word = static_cast<qsizetype>(state / 32);
            return word < words_.size() && (words_.at(word) & (1U << (state % 32))) != 0;
        }

    private:
        QList<uint> words_;
    };

    static const QString accessibleInterface;
    static const QString textInterface;
    // The registry's root, whose children are the registered applications.
    static const Object registryRoot;

    // Connects through sessionBus; none when the session has no
    // accessibility bus or it does not answer by the deadline.
    static std::unique_ptr<AtSpiBus> open(const QDBusConnection& sessionBus, Deadline deadline);
    ~AtSpiBus();
    AtSpiBus(const AtSpiBus&) = delete;
    AtSpiBus& operator=(const AtSpiBus&) = delete;

    bool isConnected() const { return bus_.isConnected(); }

    // The reply's arguments when its signature is replySignature (e.g.
    // "ii"); none on an error reply, a reply of another signature, a
    // malformed object, or when time is up.
    std::optional<QList<QVariant>> call(const Object& object, const QString& interface,
                                        const QString& method, const QList<QVariant>& arguments,
                                        const QString& replySignature, Deadline deadline) const;
    // The one argument of a reply whose signature is replySignature (a
    // single complete type, e.g. "as").
    std::optional<QVariant> callForValue(const Object& object, const QString& interface,
                                         const QString& method, const QList<QVariant>& arguments,
                                         const QString& replySignature, Deadline deadline) const;
    // Empty when the object has none, or when one of them is malformed.
    std::vector<Object> children(const Object& object, Deadline deadline) const;
    std::optional<StateSet> states(const Object& object, Deadline deadline) const;
    // The object's accessible name (an application's or a window's).
    std::optional<QString> name(const Object& object, Deadline deadline) const;
    // The process behind an application's connection to the bus.
    std::optional<qint32> processOf(const Object& application, Deadline deadline) const;

private:
    AtSpiBus(QString connectionName, QDBusConnection bus);

    QString connectionName_;
    QDBusConnection bus_;
};

} // namespace velmora
