// The accessibility bus as the last way to name the focused application on
// a Wayland desktop whose compositor lists no windows: native Qt windows on
// the suite's sway with their accessibility on, registered on an
// accessibility bus of the test's own.
#include "HeadlessSwayTest.h"
#include "Support/EventLoopWait.h"
#include "Support/PrivateAccessibilityBus.h"
#include "Support/Wayland/WaylandTestTarget.h"
#include "VelmoraCore/Platform/Desktop/AtSpiActiveApplicationReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace dantrel::test {
namespace AtSpiActiveApplicationReaderTests {

using namespace std::chrono_literals;
using velmora::ActiveWindowInfo;
using velmora::AtSpiActiveApplicationReader;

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

    // Reads until the reader names the process, as a window registers a
    // moment after it maps.
    std::optional<ActiveWindowInfo> readUntilActive(AtSpiActiveApplicationReader& reader,
                                                    qint64 processId) {
        std::optional<ActiveWindowInfo> window;
        runEventLoopUntil(
            [&] {
                window = reader.activeWindow();
                return window && window->processIdentifier == processId;
            },
            10s);
        return window;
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

} // namespace AtSpiActiveApplicationReaderTests
} // namespace dantrel::test
