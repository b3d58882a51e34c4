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

#include <QDBusMessage>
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
    QProcessEnvironment environment = sway().clientEnvironment();
    environment.insert(accessibleClient());
    GtkTextFieldProgram::useWayland(environment);
    gtkField.setProcessEnvironment(environment);
    gtkField.start(GtkTextFieldProgram::python(),
                   GtkTextFieldProgram::arguments(QStringLiteral("/dev/null"),
                                                  QStringLiteral("org.dantrel.GtkTextField")));
    ASSERT_TRUE(gtkField.waitForStarted(10'000));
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
