/*
 * Follows a compositor connection through its life: made, refused, dropped, unanswered and made
 * again. The first tests use the suite's sway, while those that stop, kill or replace a compositor
 * start their own, so that the shared one survives. Callbacks and lost connections are waited for
 * on the event loop, and captured log lines show how loudly a failure is reported. A helper builds
 * the keystroke, clipboard and toplevel roads on one connection to see what each makes of it.
 */
#include "HeadlessSwayTest.h"
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TestEnvironment.h"
#include "Support/Wayland/BareWaylandCompositor.h"
#include "VelmoraCore/Platform/Wayland/WaylandActiveToplevelReader.h"
#include "VelmoraCore/Platform/Wayland/WaylandDataControlPasteboard.h"
#include "VelmoraCore/Platform/Wayland/WaylandVirtualKeyboardRoad.h"

#include <gtest/gtest.h>

namespace dantrel::test {
namespace WaylandConnectionTests {

using velmora::KeystrokeRoad;
using velmora::SyntheticKeystroke;
using velmora::WaylandActiveToplevelReader;
using velmora::WaylandConnection;
using velmora::WaylandDataControlPasteboard;
using velmora::WaylandVirtualKeyboardRoad;

// Keeps the order of the globals and any repeats, as a compositor may announce one interface
// several times.
QStringList interfacesOf(const WaylandConnection& connection) {
    QStringList interfaces;
    for (const velmora::WaylandGlobal& global : connection.globals()) {
        interfaces.append(global.interface);
    }
    return interfaces;
}

// What the Wayland roads built on connection make of it.
struct Roads {
    bool keystrokesOffered = false;
    // Empty until the road reports back, so a road that never answers differs from one that
    // answers "unavailable".
    std::optional<KeystrokeRoad::Outcome> keystroke;
    bool clipboardOffered = false;
    bool toplevelsOffered = false;
};

// Asks each road whether it is offered and really sends one Control+V, since a road must also
// answer a send it cannot carry out. The clipboard and toplevel readers are temporaries, gone once
// they have answered.
Roads roadsOver(const std::shared_ptr<WaylandConnection>& connection) {
    ManualClock clock;
    WaylandVirtualKeyboardRoad road(connection, clock, waylandTestLog());
    Roads roads;
    roads.keystrokesOffered = road.isOffered();
    road.send(SyntheticKeystroke::controlV,
              [&roads](KeystrokeRoad::Outcome outcome) { roads.keystroke = outcome; });
    // Ends as soon as an outcome is there, or after five seconds with the outcome still empty,
    // which then fails the caller's comparison.
    runEventLoopUntil([&roads] { return roads.keystroke.has_value(); }, std::chrono::seconds(5));
    roads.clipboardOffered = WaylandDataControlPasteboard(connection, waylandTestLog()).isOffered();
    roads.toplevelsOffered = WaylandActiveToplevelReader(connection, waylandTestLog()).isOffered();
    return roads;
}

} // namespace WaylandConnectionTests

using namespace WaylandConnectionTests;

class WaylandConnectionTest : public HeadlessSwayTest {};

TEST_F(WaylandConnectionTest, ReadsTheGlobalsTheCompositorOffers) {
    const std::shared_ptr<WaylandConnection> connection = connectToSway();

    ASSERT_TRUE(connection->isConnected());
    // The display name is the socket path the connection was given.
    EXPECT_EQ(connection->displayName(), sway().socketPath());
    EXPECT_TRUE(connection->hasSeat());
    EXPECT_EQ(connection->generation(), 1u);
    const QStringList interfaces = interfacesOf(*connection);
    for (const char* interface :
         {"wl_compositor", "wl_seat", "zwp_virtual_keyboard_manager_v1",
          "zwlr_data_control_manager_v1", "zwlr_foreign_toplevel_manager_v1"}) {
        SCOPED_TRACE(interface);
        EXPECT_TRUE(interfaces.contains(QLatin1StringView(interface)));
        // Stops the test before the next line dereferences an empty optional.
        ASSERT_TRUE(connection->global(QLatin1StringView(interface)));
        // Wayland versions start at 1, so a 0 would mean the version was not read.
        EXPECT_GE(connection->global(QLatin1StringView(interface))->version, 1u);
    }
    EXPECT_FALSE(connection->offers(u"no_such_interface_v1"));
    EXPECT_TRUE(connection->roundtrip(std::chrono::seconds(1)));
}

TEST_F(WaylandConnectionTest, ConnectsToTheCompositorTheEnvironmentNames) {
    // Set before the connection is built, which gets no path and has to find the display in the
    // environment.
    const ScopedEnvironmentVariable display("WAYLAND_DISPLAY", sway().socketPath().toLocal8Bit());

    const WaylandConnection connection(waylandTestLog());

    EXPECT_TRUE(connection.isConnected());
    EXPECT_EQ(connection.displayName(), sway().socketPath());
}

TEST_F(WaylandConnectionTest, ADisplayNamingNoSocketGivesNoConnectionAndOneLogLine) {
    const ScopedEnvironmentVariable display("WAYLAND_DISPLAY", "dantrel-test-no-such-compositor");
    // Capturing starts before the first attempt, so the warning from the constructor is counted.
    const LogCapture log(QStringLiteral("dantrel.test.Wayland"));

    const auto connection = std::make_shared<WaylandConnection>(waylandTestLog());
    // A second failed attempt, there to show that it adds no second warning to the one checked
    // below.
    EXPECT_FALSE(connection->reconnect());

    EXPECT_EQ(connection->state(), WaylandConnection::State::notConnected);
    EXPECT_TRUE(connection->globals().isEmpty());
    EXPECT_FALSE(connection->flush());
    EXPECT_FALSE(connection->roundtrip(std::chrono::milliseconds(100)));
    const Roads roads = roadsOver(connection);
    EXPECT_FALSE(roads.keystrokesOffered);
    // The send is answered even without a connection: its callback gets "unavailable" and is not
    // left waiting.
    EXPECT_EQ(roads.keystroke, KeystrokeRoad::Outcome::unavailable);
    EXPECT_FALSE(roads.clipboardOffered);
    EXPECT_FALSE(roads.toplevelsOffered);
    // One line for all of it: the constructor, the reconnect, the flush, the round trip and the
    // three roads.
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().first().first, QtWarningMsg);
    EXPECT_TRUE(log.messages().first().second.contains(u"dantrel-test-no-such-compositor"))
        << log.messages().first().second.toStdString();
}

TEST_F(WaylandConnectionTest, NoDisplayNamedGivesNoConnectionAndNoWarning) {
    const ScopedEnvironmentVariable display("WAYLAND_DISPLAY", std::nullopt);
    const LogCapture log(QStringLiteral("dantrel.test.Wayland"));

    const WaylandConnection connection(waylandTestLog());

    EXPECT_EQ(connection.state(), WaylandConnection::State::notConnected);
    EXPECT_TRUE(connection.displayName().isEmpty());
    // Debug lines are allowed in any number, none included; a warning or worse fails.
    for (const auto& [type, message] : log.messages()) {
        EXPECT_EQ(type, QtDebugMsg) << message.toStdString();
    }
}

TEST_F(WaylandConnectionTest, ACompositorThatGoesIsNoticedOnce) {
    HeadlessSway ownSway;
    ASSERT_TRUE(ownSway.isRunning()) << ownSway.failure().toStdString();
    WaylandConnection connection(waylandTestLog(), ownSway.socketPath());
    ASSERT_TRUE(connection.isConnected());
    int disconnections = 0;
    QObject::connect(&connection, &WaylandConnection::disconnected,
                     [&disconnections] { ++disconnections; });
    std::optional<bool> answered;
    // First a request that is answered, so that the false further down is known to come from the
    // loss and not from a callback that never says true.
    connection.whenProcessed([&answered](bool processed) { answered = processed; });
    ASSERT_TRUE(runEventLoopUntil([&answered] { return answered.has_value(); }));
    EXPECT_EQ(answered, true);
    // Captured only from here on, so the single warning expected at the end belongs to the loss of
    // the compositor.
    const LogCapture log(QStringLiteral("dantrel.test.Wayland"));

    // A request the compositor never answers: it stops, then goes.
    ownSway.pause();
    std::optional<bool> unanswered;
    // Asked while sway is stopped, so it cannot be answered before the kill and is still pending
    // when the connection goes.
    connection.whenProcessed([&unanswered](bool processed) { unanswered = processed; });
    ownSway.kill();

    EXPECT_TRUE(runEventLoopUntil([&disconnections] { return disconnections > 0; }));
    EXPECT_EQ(connection.state(), WaylandConnection::State::dropped);
    // Checked without another wait: by the time the disconnection has been seen, the pending
    // callback must already have been told false.
    EXPECT_EQ(unanswered, false);
    EXPECT_FALSE(connection.flush());
    EXPECT_FALSE(connection.roundtrip(std::chrono::seconds(1)));
    EXPECT_FALSE(connection.hasSeat());
    EXPECT_TRUE(connection.globals().isEmpty());
    std::optional<bool> afterwards;
    // A request made after the loss must be answered as well, or a caller would wait for good.
    connection.whenProcessed([&afterwards](bool processed) { afterwards = processed; });
    EXPECT_TRUE(runEventLoopUntil([&afterwards] { return afterwards.has_value(); }));
    EXPECT_EQ(afterwards, false);
    // Counted after the failed flush, round trip and request, none of which may announce the loss
    // again.
    EXPECT_EQ(disconnections, 1);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().first().first, QtWarningMsg);
}

// A compositor that is there but stopped (a busy machine, a hung one) is not
// one that is gone: the program must not end over it.
TEST_F(WaylandConnectionTest, ACompositorThatDoesNotAnswerIsNotGone) {
    HeadlessSway ownSway;
    ASSERT_TRUE(ownSway.isRunning()) << ownSway.failure().toStdString();
    ownSway.pause();
    // The kernel still accepts connections on a stopped process's listening socket, so connecting
    // works and only the answer stays out. Sway is resumed after the constructor has given up.
    const WaylandConnection connection(waylandTestLog(), ownSway.socketPath());
    ownSway.resume();
    EXPECT_FALSE(connection.isConnected());
    // Not connected, yet not "no compositor" either: the two must stay apart for a caller to tell
    // a hang from an absence.
    EXPECT_FALSE(connection.foundNoCompositor());
}

TEST_F(WaylandConnectionTest, ReconnectReachesTheCompositorThatTookThePlaceOfOneThatWent) {
    // A fixed path, so that the replacement can listen where the first compositor did and the
    // connection needs no new address.
    const std::filesystem::path socket = TestEnvironment::root() / "wayland-replaced";
    auto first =
        std::make_unique<BareWaylandCompositor>(BareWaylandCompositor::Globals::seat, socket);
    ASSERT_TRUE(first->isRunning());
    WaylandConnection connection(waylandTestLog(), first->socketPath());
    ASSERT_TRUE(connection.isConnected());
    // On a live connection this succeeds and changes nothing: the generation stays at 1.
    EXPECT_TRUE(connection.reconnect());
    EXPECT_EQ(connection.generation(), 1u);

    first.reset();
    // The loss is noticed through the event loop, so it has to run before the state can change.
    EXPECT_TRUE(runEventLoopUntil([&connection] { return !connection.isConnected(); }));
    EXPECT_FALSE(connection.reconnect());
    EXPECT_EQ(connection.state(), WaylandConnection::State::notConnected);
    // Nothing listens at the socket any more: the compositor is gone.
    EXPECT_TRUE(connection.foundNoCompositor());

    const BareWaylandCompositor replacement(BareWaylandCompositor::Globals::seat, socket);
    ASSERT_TRUE(replacement.isRunning());
    EXPECT_TRUE(connection.reconnect());
    EXPECT_FALSE(connection.foundNoCompositor());
    // Only connections that were made are counted: 1 for the first, nothing for the failed attempt
    // between, 2 for this one.
    EXPECT_EQ(connection.generation(), 2u);
    EXPECT_TRUE(connection.hasSeat());
    EXPECT_TRUE(connection.roundtrip(std::chrono::seconds(1)));
}

} // namespace dantrel::test
