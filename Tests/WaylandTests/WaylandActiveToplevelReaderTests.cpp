#include "HeadlessSwayTest.h"
#include "Support/EventLoopWait.h"
#include "Support/Wayland/BareWaylandCompositor.h"
#include "Support/Wayland/WaylandTestTarget.h"
#include "VelmoraCore/Platform/Wayland/WaylandActiveToplevelReader.h"

#include <gtest/gtest.h>

#include <memory>

namespace dantrel::test {

using velmora::WaylandActiveToplevelReader;
using velmora::WaylandConnection;

class WaylandActiveToplevelReaderTest : public HeadlessSwayTest {};

TEST_F(WaylandActiveToplevelReaderTest, NamesTheAppOfTheFocusedWindow) {
    const WaylandActiveToplevelReader reader(connectToSway(), waylandTestLog());
    ASSERT_TRUE(reader.isOffered());
    WaylandTestTarget editor(sway(), QStringLiteral("org.dantrel.WaylandTestTarget"));
    ASSERT_TRUE(editor.waitUntilFocused()) << editor.errors().toStdString();

    EXPECT_TRUE(runEventLoopUntil([&reader] {
        return reader.activeAppId() == QStringLiteral("org.dantrel.WaylandTestTarget");
    }));
    const std::optional<velmora::ActiveWindowInfo> window = reader.activeWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->desktopEntryId, QStringLiteral("org.dantrel.WaylandTestTarget"));
    EXPECT_EQ(window->title, QStringLiteral("org.dantrel.WaylandTestTarget"));
    EXPECT_EQ(window->processIdentifier, std::nullopt);

    {
        WaylandTestTarget terminal(sway(), QStringLiteral("foot"), /*actsAsTerminal=*/true);
        ASSERT_TRUE(terminal.waitUntilFocused()) << terminal.errors().toStdString();
        EXPECT_TRUE(runEventLoopUntil(
            [&reader] { return reader.activeAppId() == QStringLiteral("foot"); }));
    }
    // The window that had the focus before gets it back.
    EXPECT_TRUE(runEventLoopUntil([&reader] {
        return reader.activeAppId() == QStringLiteral("org.dantrel.WaylandTestTarget");
    }));
}

TEST_F(WaylandActiveToplevelReaderTest, WithoutAToplevelListTheAppIsUnknown) {
    const BareWaylandCompositor compositor;
    ASSERT_TRUE(compositor.isRunning());
    const WaylandActiveToplevelReader reader(
        std::make_shared<WaylandConnection>(waylandTestLog(), compositor.socketPath()),
        waylandTestLog());

    EXPECT_FALSE(reader.isOffered());
    EXPECT_EQ(reader.activeAppId(), std::nullopt);
    EXPECT_EQ(reader.activeWindow(), std::nullopt);
}

TEST_F(WaylandActiveToplevelReaderTest, NoActiveWindowIsUnknown) {
    HeadlessSway emptyDesktop;
    ASSERT_TRUE(emptyDesktop.isRunning()) << emptyDesktop.failure().toStdString();
    const WaylandActiveToplevelReader reader(
        std::make_shared<WaylandConnection>(waylandTestLog(), emptyDesktop.socketPath()),
        waylandTestLog());

    EXPECT_TRUE(reader.isOffered());
    EXPECT_EQ(reader.activeAppId(), std::nullopt);
}

} // namespace dantrel::test
