/*
 * Checks what the reader says about the active window as windows open, take the focus and close on
 * a headless sway: the app id, the title and a count of activation changes. The reader and the
 * test windows are separate clients of one compositor, so the tests run the event loop until the
 * reader's answer has caught up with the focus. Two tests bring a compositor of their own, one
 * with no toplevel list and one with no window, to tell "cannot know" from "nothing is active".
 */
#include "HeadlessSwayTest.h"
#include "Support/EventLoopWait.h"
#include "Support/Wayland/BareWaylandCompositor.h"
#include "Support/Wayland/WaylandTestTarget.h"
#include "VelmoraCore/Platform/Wayland/WaylandActiveToplevelReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace dantrel::test {

using velmora::WaylandActiveToplevelReader;
using velmora::WaylandConnection;

class WaylandActiveToplevelReaderTest : public HeadlessSwayTest {};

TEST_F(WaylandActiveToplevelReaderTest, NamesTheAppOfTheFocusedWindow) {
    // Built before the editor's window exists, so the reader has to learn of that window while it
    // is running.
    const WaylandActiveToplevelReader reader(connectToSway(), waylandTestLog());
    ASSERT_TRUE(reader.isOffered());
    WaylandTestTarget editor(sway(), QStringLiteral("org.dantrel.WaylandTestTarget"));
    ASSERT_TRUE(editor.waitUntilFocused()) << editor.errors().toStdString();

    // The editor knowing it has the focus does not mean the reader has handled its own event for
    // it yet, hence the second wait.
    EXPECT_TRUE(runEventLoopUntil([&reader] {
        return reader.activeAppId() == QStringLiteral("org.dantrel.WaylandTestTarget");
    }));
    const std::optional<velmora::ActiveWindowInfo> window = reader.activeWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->desktopEntryId, QStringLiteral("org.dantrel.WaylandTestTarget"));
    EXPECT_EQ(window->title, QStringLiteral("org.dantrel.WaylandTestTarget"));
    // No process id is known for the window, which shows as an empty optional and not as 0.
    EXPECT_EQ(window->processIdentifier, std::nullopt);

    {
        // The terminal lives only in this block: its destruction at the closing brace is what
        // hands the focus back.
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

TEST_F(WaylandActiveToplevelReaderTest, CountsTheActivationChangesOfTheWindowsItKnows) {
    const std::shared_ptr<WaylandConnection> connection = connectToSway();
    const WaylandActiveToplevelReader reader(connection, waylandTestLog());
    WaylandTestTarget editor(sway(), QStringLiteral("org.dantrel.WaylandTestTarget"));
    ASSERT_TRUE(editor.waitUntilFocused()) << editor.errors().toStdString();
    ASSERT_TRUE(runEventLoopUntil([&reader] {
        return reader.activeAppId() == QStringLiteral("org.dantrel.WaylandTestTarget");
    }));

    // Nothing moves: the count stands, round trip after round trip.
    const std::optional<quint64> settled = reader.activationChanges();
    // Two empty counts would compare equal below, so the test stops here if there is none.
    ASSERT_TRUE(settled);
    // A round trip brings in what the compositor had already sent, so a late activation event
    // would show in the count.
    ASSERT_TRUE(connection->roundtrip(std::chrono::seconds(5)));
    ASSERT_TRUE(connection->roundtrip(std::chrono::seconds(5)));
    EXPECT_EQ(reader.activationChanges(), settled);

    std::optional<quint64> whileTheTerminalIsActive;
    {
        WaylandTestTarget terminal(sway(), QStringLiteral("foot"), /*actsAsTerminal=*/true);
        ASSERT_TRUE(terminal.waitUntilFocused()) << terminal.errors().toStdString();
        ASSERT_TRUE(runEventLoopUntil(
            [&reader] { return reader.activeAppId() == QStringLiteral("foot"); }));
        whileTheTerminalIsActive = reader.activationChanges();
        // Only growth is asked for, not a step of one: from a settled 4, both 5 and 6 pass. An
        // empty optional orders below every number, so a lost count fails too.
        EXPECT_GT(whileTheTerminalIsActive, settled) << "the editor's deactivation went uncounted";
    }
    // The active window closed and the editor is active again.
    EXPECT_TRUE(runEventLoopUntil([&reader] {
        return reader.activeAppId() == QStringLiteral("org.dantrel.WaylandTestTarget");
    }));
    EXPECT_GT(reader.activationChanges(), whileTheTerminalIsActive);
}

TEST_F(WaylandActiveToplevelReaderTest, WithoutAToplevelListTheAppIsUnknown) {
    const BareWaylandCompositor compositor;
    ASSERT_TRUE(compositor.isRunning());
    const WaylandActiveToplevelReader reader(
        std::make_shared<WaylandConnection>(waylandTestLog(), compositor.socketPath()),
        waylandTestLog());

    // Without the list each answer is empty, the count included, where a 0 would read as "nothing
    // has changed yet".
    EXPECT_FALSE(reader.isOffered());
    EXPECT_EQ(reader.activeAppId(), std::nullopt);
    EXPECT_EQ(reader.activeWindow(), std::nullopt);
    EXPECT_EQ(reader.activationChanges(), std::nullopt);
}

TEST_F(WaylandActiveToplevelReaderTest, NoActiveWindowIsUnknown) {
    // A sway of its own, as the suite's may still hold another test's window.
    HeadlessSway emptyDesktop;
    ASSERT_TRUE(emptyDesktop.isRunning()) << emptyDesktop.failure().toStdString();
    const WaylandActiveToplevelReader reader(
        std::make_shared<WaylandConnection>(waylandTestLog(), emptyDesktop.socketPath()),
        waylandTestLog());

    // The list is offered here and still names no app, unlike on the bare compositor above.
    EXPECT_TRUE(reader.isOffered());
    EXPECT_EQ(reader.activeAppId(), std::nullopt);
}

} // namespace dantrel::test
