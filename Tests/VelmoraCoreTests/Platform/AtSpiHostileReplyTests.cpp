// Any application registered on the accessibility bus answers the readers:
// one that answers with malformed replies, registered with the real AT-SPI
// registry on a bus of the test's own, is no answer, never a crash.
#include "Support/PrivateAccessibilityBus.h"
#include "VelmoraCore/Platform/Desktop/AtSpiActiveApplicationReader.h"
#include "VelmoraCore/Platform/Desktop/AtSpiFocusedElementReader.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>

namespace dantrel::test {
namespace AtSpiHostileReplyTests {

using namespace std::chrono_literals;

// An accessible object as AT-SPI lists it: (so).
struct Reference {
    QString service;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Reference& reference) {
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Reference& reference) {
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

// A structure of one integer: (i).
struct Boxed {
    int value = 0;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Boxed& boxed) {
    argument.beginStructure();
    argument << boxed.value;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Boxed& boxed) {
    argument.beginStructure();
    argument >> boxed.value;
    argument.endStructure();
    return argument;
}

} // namespace AtSpiHostileReplyTests
} // namespace dantrel::test

Q_DECLARE_METATYPE(dantrel::test::AtSpiHostileReplyTests::Reference)
Q_DECLARE_METATYPE(dantrel::test::AtSpiHostileReplyTests::Boxed)

namespace dantrel::test {
namespace AtSpiHostileReplyTests {

const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
// Below the root, where the application's objects are registered.
const QString windowPath = QStringLiteral("/org/a11y/atspi/accessible/root/window");

// AT-SPI states: active, focused, showing.
constexpr uint activeFocusedShowing = (1U << 1) | (1U << 12) | (1U << 25);

// What the application answers: the replies to its root's GetChildren and
// to its window's GetState, given its own bus name.
struct Answers {
    std::function<QVariant(const QString& ownName)> children;
    QVariant windowState;
};

// An application on the accessibility bus, embedded in the registry, whose
// objects answer from a thread of their own (the readers block the test's
// thread while they wait).
class HostileApplication {
public:
    HostileApplication(const QDBusConnection& sessionBus, Answers answers)
        : objects_(std::move(answers)) {
        qDBusRegisterMetaType<Reference>();
        qDBusRegisterMetaType<QList<Reference>>();
        qDBusRegisterMetaType<Boxed>();
        qDBusRegisterMetaType<QList<Boxed>>();
        const QDBusMessage address = sessionBus.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        bus_ =
            QDBusConnection::connectToBus(address.arguments().value(0).toString(), connectionName);
        // Registered first: the registration gives the objects a child,
        // which moves with them.
        bus_.registerVirtualObject(rootPath, &objects_, QDBusConnection::SubPath);
        objects_.moveToThread(&thread_);
        thread_.start();
        QDBusMessage embed = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), rootPath,
            QStringLiteral("org.a11y.atspi.Socket"), QStringLiteral("Embed"));
        QDBusArgument socket;
        socket << Reference{bus_.baseService(), QDBusObjectPath(rootPath)};
        embed << QVariant::fromValue(socket);
        embedded_ = bus_.call(embed, QDBus::Block, 5'000).type() == QDBusMessage::ReplyMessage;
    }
    ~HostileApplication() {
        bus_.unregisterObject(rootPath, QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(connectionName);
        thread_.quit();
        thread_.wait();
    }
    HostileApplication(const HostileApplication&) = delete;
    HostileApplication& operator=(const HostileApplication&) = delete;

    bool isEmbedded() const { return embedded_; }
    // The calls its objects answered, as "path member".
    QStringList asked() const { return objects_.asked(); }

private:
    static inline const QString connectionName = QStringLiteral("hostile-accessible-application");

    class Objects final : public QDBusVirtualObject {
    public:
        explicit Objects(Answers answers) : answers_(std::move(answers)) {}

        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& message,
                           const QDBusConnection& connection) override {
            {
                const QMutexLocker lock(&mutex_);
                asked_.append(message.path() + u' ' + message.member());
            }
            if (message.path() == rootPath && message.member() == u"GetChildren") {
                connection.send(message.createReply(answers_.children(connection.baseService())));
            } else if (message.path() == windowPath && message.member() == u"GetState") {
                connection.send(message.createReply(answers_.windowState));
            } else if (message.member() == u"Get") {
                connection.send(message.createReply(
                    QVariant::fromValue(QDBusVariant(QStringLiteral("Hostile")))));
            } else {
                connection.send(message.createErrorReply(
                    QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), QString()));
            }
            return true;
        }
        QStringList asked() const {
            const QMutexLocker lock(&mutex_);
            return asked_;
        }

    private:
        const Answers answers_;
        mutable QMutex mutex_;
        QStringList asked_;
    };

    Objects objects_;
    QThread thread_;
    QDBusConnection bus_{QString()};
    bool embedded_ = false;
};

QVariant listing(const QList<Reference>& references) {
    return QVariant::fromValue(references);
}

TEST(AtSpiHostileReplyTest, MalformedRepliesAreNoAnswer) {
    if (!PrivateAccessibilityBus::isInstalled()) {
        GTEST_SKIP() << "at-spi2-core is not installed";
    }
    PrivateAccessibilityBus bus;
    ASSERT_EQ(bus.failure(), QString());
    const QVariant activeWindowState = QVariant::fromValue(QList<uint>{activeFocusedShowing, 0});
    const struct {
        const char* name;
        Answers answers;
        // The last call the readers made of the application.
        const char* lastAsked;
        // Whether the readers find its window.
        bool found;
    } cases[] = {
        {"well formed: the window is found",
         {[](const QString& own) {
              return listing({{own, QDBusObjectPath(windowPath)}});
          },
          activeWindowState},
         "/org/a11y/atspi/accessible/root/window Get",
         true},
        {"a child's bus name without a dot",
         {[](const QString&) {
              return listing({{QStringLiteral("nodot"), QDBusObjectPath(windowPath)}});
          },
          activeWindowState},
         "/org/a11y/atspi/accessible/root GetChildren",
         false},
        {"children typed ai",
         {[](const QString&) {
              return QVariant::fromValue(QList<int>{1, 2, 3});
          },
          activeWindowState},
         "/org/a11y/atspi/accessible/root GetChildren",
         false},
        {"a window state typed a(i)",
         {[](const QString& own) {
              return listing({{own, QDBusObjectPath(windowPath)}});
          },
          QVariant::fromValue(QList<Boxed>{{2}, {0}})},
         "/org/a11y/atspi/accessible/root/window GetState",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostileApplication application(bus.connection(), c.answers);
        ASSERT_TRUE(application.isEmbedded());
        // Not passed over as this process's own: its replies are read.
        velmora::AtSpiActiveApplicationReader applications(bus.connection(), 5s, 0);
        const auto window = applications.activeWindow();
        EXPECT_EQ(window.has_value(), c.found);
        if (window) {
            EXPECT_EQ(window->processIdentifier, ::getpid());
            EXPECT_EQ(window->title, QStringLiteral("Hostile"));
        }
        ASSERT_FALSE(application.asked().isEmpty());
        EXPECT_EQ(application.asked().last().toStdString(), c.lastAsked)
            << application.asked().join(QStringLiteral(", ")).toStdString();

        velmora::AtSpiFocusedElementReader elements(5s, bus.connection());
        const auto element = elements.read(static_cast<qint32>(::getpid()));
        // The well-formed window is focused but offers no role.
        EXPECT_FALSE(element.has_value() && element->text.has_value());
    }
}

} // namespace AtSpiHostileReplyTests
} // namespace dantrel::test
