// The accessibility bus as the last way to name the focused application on
// a Wayland desktop whose compositor lists no windows: native Qt windows on
// the suite's sway with their accessibility on, registered on an
// accessibility bus of the test's own.
#include "GtkTextFieldProgram.h"
#include "HeadlessSwayTest.h"
#include "Support/EventLoopWait.h"
#include "Support/PrivateAccessibilityBus.h"
#include "Support/Wayland/WaylandTestTarget.h"
#include "VelmoraCore/Platform/Desktop/AtSpiActiveApplicationReader.h"
#include "VelmoraCore/Platform/Desktop/AtSpiActiveApplicationWorker.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <optional>

namespace dantrel::test {
namespace AtSpiActiveApplicationReaderTests {

using namespace std::chrono_literals;
using velmora::ActiveWindowInfo;
using velmora::AtSpiActiveApplicationReader;
using velmora::AtSpiActiveApplicationWorker;

// Stops a process where it is, as a hung one would be, until it goes.
class StoppedProcess {
public:
    explicit StoppedProcess(qint64 processId) : processId_(static_cast<pid_t>(processId)) {
        ::kill(processId_, SIGSTOP);
    }
    ~StoppedProcess() { ::kill(processId_, SIGCONT); }
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;

private:
    const pid_t processId_;
};

// This test program's own application on the accessibility bus, as its
// toolkit registers it when accessibility is on at launch: its objects are
// answered by the main thread, the one that asks the worker and waits.
class OwnAccessibleApplication {
public:
    static constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";

    explicit OwnAccessibleApplication(const QDBusConnection& sessionBus)
        : bus_(connect(sessionBus)) {
        bus_.registerVirtualObject(QString::fromLatin1(rootPath), &objects_,
                                   QDBusConnection::SubPath);
        QDBusArgument socket;
        socket.beginStructure();
        socket << bus_.baseService() << QDBusObjectPath(QString::fromLatin1(rootPath));
        socket.endStructure();
        QDBusMessage embed = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QString::fromLatin1(rootPath),
            QStringLiteral("org.a11y.atspi.Socket"), QStringLiteral("Embed"));
        embed << QVariant::fromValue(socket);
        registered_ = bus_.call(embed, QDBus::Block, 5'000).type() == QDBusMessage::ReplyMessage;
    }
    ~OwnAccessibleApplication() { QDBusConnection::disconnectFromBus(connectionName); }
    OwnAccessibleApplication(const OwnAccessibleApplication&) = delete;
    OwnAccessibleApplication& operator=(const OwnAccessibleApplication&) = delete;

    // Whether the registry took it, and lists it among its applications.
    bool isRegistered() const {
        if (!registered_) {
            return false;
        }
        const QDBusMessage reply = bus_.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QString::fromLatin1(rootPath),
            QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren")));
        if (reply.arguments().isEmpty()) {
            return false;
        }
        const QDBusArgument children = reply.arguments().first().value<QDBusArgument>();
        children.beginArray();
        while (!children.atEnd()) {
            QString service;
            QDBusObjectPath path;
            children.beginStructure();
            children >> service >> path;
            children.endStructure();
            if (service == bus_.baseService()) {
                return true;
            }
        }
        return false;
    }

private:
    static inline const QString connectionName = QStringLiteral("own-accessible-application");

    // Answers every call, empty, from the thread it lives on.
    class Objects final : public QDBusVirtualObject {
    public:
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& message,
                           const QDBusConnection& connection) override {
            connection.send(message.createReply());
            return true;
        }
    };

    static QDBusConnection connect(const QDBusConnection& sessionBus) {
        const QDBusMessage address = sessionBus.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        return QDBusConnection::connectToBus(address.arguments().value(0).toString(),
                                             connectionName);
    }

    Objects objects_;
    QDBusConnection bus_;
    bool registered_ = false;
};

class AtSpiActiveApplicationReaderTest : public HeadlessSwayTest {
protected:
    void SetUp() override {
        HeadlessSwayTest::SetUp();
        if (!PrivateAccessibilityBus::isInstalled()) {
            GTEST_SKIP() << "at-spi2-core is not installed";
        }
        ASSERT_EQ(bus.failure(), QString());
    }

    // A native window whose toolkit registers it on the test's bus.
    QProcessEnvironment accessibleClient() const {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        return environment;
    }

    // A native GTK window with a text field, registered on the test's bus.
    bool startGtkField(QProcess& gtkField) const {
        QProcessEnvironment environment = sway().clientEnvironment();
        environment.insert(accessibleClient());
        GtkTextFieldProgram::useWayland(environment);
        gtkField.setProcessEnvironment(environment);
        gtkField.start(GtkTextFieldProgram::python(),
                       GtkTextFieldProgram::arguments(QStringLiteral("/dev/null"),
                                                      QStringLiteral("org.dantrel.GtkTextField")));
        return gtkField.waitForStarted(10'000);
    }

    // The process that owns a bus name on the test's session bus.
    qint64 ownerOf(const QString& name) const {
        const QDBusMessage reply = bus.connection().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                           QStringLiteral("/org/freedesktop/DBus"),
                                           QStringLiteral("org.freedesktop.DBus"),
                                           QStringLiteral("GetConnectionUnixProcessID"))
            << name);
        return reply.arguments().isEmpty() ? 0 : reply.arguments().first().toLongLong();
    }

    // Reads until the reader names the process, as a window registers a
    // moment after it maps.
    template <typename Reader>
    std::optional<ActiveWindowInfo> readUntilActive(Reader& reader, qint64 processId) {
        // Kept once found: the wait asks its condition again at the end, and
        // a read then may time out under load.
        std::optional<ActiveWindowInfo> found;
        runEventLoopUntil(
            [&] {
                if (!found) {
                    const std::optional<ActiveWindowInfo> window = reader.activeWindow();
                    if (window && window->processIdentifier == processId) {
                        found = window;
                    }
                }
                return found.has_value();
            },
            10s);
        return found;
    }

    PrivateAccessibilityBus bus;
};

TEST_F(AtSpiActiveApplicationReaderTest, NamesTheApplicationWhoseWindowIsActiveNotTheFirstOne) {
    WaylandTestTarget first(sway(), QStringLiteral("org.dantrel.FirstTarget"), false,
                            accessibleClient());
    ASSERT_TRUE(first.waitUntilFocused()) << first.errors().toStdString();
    AtSpiActiveApplicationReader reader(bus.connection());
    const std::optional<ActiveWindowInfo> firstWindow = readUntilActive(reader, first.processId());
    ASSERT_TRUE(firstWindow.has_value());
    EXPECT_EQ(firstWindow->title, QStringLiteral("org.dantrel.FirstTarget"));
    EXPECT_EQ(firstWindow->windowClass, QStringLiteral("WaylandTestTarget"));
    EXPECT_EQ(firstWindow->desktopEntryId, std::nullopt);

    // sway gives the newest window the focus; the first one's stays
    // registered, and inactive.
    WaylandTestTarget second(sway(), QStringLiteral("org.dantrel.SecondTarget"), false,
                             accessibleClient());
    ASSERT_TRUE(second.waitUntilFocused()) << second.errors().toStdString();
    const std::optional<ActiveWindowInfo> secondWindow =
        readUntilActive(reader, second.processId());
    ASSERT_TRUE(secondWindow.has_value());
    EXPECT_EQ(secondWindow->title, QStringLiteral("org.dantrel.SecondTarget"));
}

TEST_F(AtSpiActiveApplicationReaderTest, IsUnknownQuicklyWhereNoAccessibilityBusAnswers) {
    // A window that never registers: its accessibility is off.
    WaylandTestTarget target(sway(), QStringLiteral("org.dantrel.SilentTarget"));
    ASSERT_TRUE(target.waitUntilFocused());
    for (const bool withAccessibilityBus : {true, false}) {
        SCOPED_TRACE(withAccessibilityBus);
        // The suite's own session bus has no org.a11y.Bus service.
        AtSpiActiveApplicationReader reader(withAccessibilityBus ? bus.connection()
                                                                 : QDBusConnection::sessionBus());
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(reader.activeWindow(), std::nullopt);
        EXPECT_LT(std::chrono::steady_clock::now() - started,
                  AtSpiActiveApplicationReader::defaultTimeLimit + 500ms);
    }
}

// GNOME's programs are GTK ones, registered on the bus whenever it runs;
// KDE's are Qt ones, registered when the desktop's accessibility is on. The
// worker names each, from its thread, without holding the caller.
TEST_F(AtSpiActiveApplicationReaderTest, TheWorkerNamesAFocusedGtkAndQtApplication) {
    if (!GtkTextFieldProgram::isInstalled()) {
        GTEST_SKIP() << "python3-gi and GTK 3's bindings are not installed";
    }
    AtSpiActiveApplicationWorker worker(bus.connection());
    QProcess gtkField;
    ASSERT_TRUE(startGtkField(gtkField));
    const std::optional<ActiveWindowInfo> gtkWindow = readUntilActive(worker, gtkField.processId());
    ASSERT_TRUE(gtkWindow.has_value());
    EXPECT_EQ(gtkWindow->windowClass, QStringLiteral("org.dantrel.GtkTextField"));
    EXPECT_EQ(gtkWindow->title, QStringLiteral("org.dantrel.GtkTextField"));

    WaylandTestTarget qtField(sway(), QStringLiteral("org.dantrel.QtTextField"), false,
                              accessibleClient());
    ASSERT_TRUE(qtField.waitUntilFocused()) << qtField.errors().toStdString();
    const std::optional<ActiveWindowInfo> qtWindow = readUntilActive(worker, qtField.processId());
    ASSERT_TRUE(qtWindow.has_value());
    EXPECT_EQ(qtWindow->windowClass, QStringLiteral("WaylandTestTarget"));
    gtkField.kill();
    gtkField.waitForFinished(5'000);
}

// With accessibility on when this program starts, its own application is on
// the bus, answered by the thread that waits for the worker: the worker
// never asks it, so the focused GTK window is named, read after read. A
// worker that asked it would wait out its whole limit at every read, however
// long that limit: a generous one keeps a loaded machine's slow answers from
// looking alike.
TEST_F(AtSpiActiveApplicationReaderTest, TheWorkerNeverWaitsOnThisProgramsOwnApplication) {
    if (!GtkTextFieldProgram::isInstalled()) {
        GTEST_SKIP() << "python3-gi and GTK 3's bindings are not installed";
    }
    // Registered first: the registry lists it before the GTK program.
    const OwnAccessibleApplication ownApplication(bus.connection());
    ASSERT_TRUE(ownApplication.isRegistered());
    constexpr std::chrono::seconds answerLimit{3};
    AtSpiActiveApplicationWorker worker(bus.connection(), answerLimit);
    QProcess gtkField;
    ASSERT_TRUE(startGtkField(gtkField));
    ASSERT_TRUE(readUntilActive(worker, gtkField.processId()).has_value());

    for (int read = 0; read < 5; ++read) {
        SCOPED_TRACE(read);
        const auto started = std::chrono::steady_clock::now();
        const std::optional<ActiveWindowInfo> window = worker.activeWindow();
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(window.has_value());
        EXPECT_EQ(window->processIdentifier, gtkField.processId());
        EXPECT_EQ(window->windowClass, QStringLiteral("org.dantrel.GtkTextField"));
        EXPECT_LT(took, answerLimit);
    }
    gtkField.kill();
    gtkField.waitForFinished(5'000);
}

// A bus that does not answer, before the accessibility bus is found (its
// launcher hung) and after (the registered application hung): unknown within the answer
// limit, and the application is named again once the bus answers.
TEST_F(AtSpiActiveApplicationReaderTest, TheWorkerCountsAHungBusAsUnknownWithinItsLimit) {
    WaylandTestTarget target(sway(), QStringLiteral("org.dantrel.Target"), false,
                             accessibleClient());
    ASSERT_TRUE(target.waitUntilFocused()) << target.errors().toStdString();
    const qint64 launcher = ownerOf(QStringLiteral("org.a11y.Bus"));
    ASSERT_GT(launcher, 0);
    for (const bool busFound : {false, true}) {
        SCOPED_TRACE(busFound ? "the application hung" : "the launcher hung");
        AtSpiActiveApplicationWorker worker(bus.connection());
        if (busFound) {
            ASSERT_TRUE(readUntilActive(worker, target.processId()).has_value());
        }
        {
            const std::optional<StoppedProcess> hungLauncher =
                busFound ? std::nullopt : std::make_optional<StoppedProcess>(launcher);
            std::optional<StoppedProcess> hungApplication;
            if (busFound) {
                // The application's side of the bus stops answering.
                hungApplication.emplace(target.processId());
            }
            const auto started = std::chrono::steady_clock::now();
            EXPECT_EQ(worker.activeWindow(), std::nullopt);
            const auto took = std::chrono::steady_clock::now() - started;
            EXPECT_GE(took, AtSpiActiveApplicationWorker::defaultAnswerLimit);
            EXPECT_LT(took, AtSpiActiveApplicationWorker::defaultAnswerLimit + 100ms);
        }
        EXPECT_TRUE(readUntilActive(worker, target.processId()).has_value());
    }
}

} // namespace AtSpiActiveApplicationReaderTests
} // namespace dantrel::test
