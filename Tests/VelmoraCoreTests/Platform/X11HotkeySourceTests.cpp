/*
 * Runs the global hotkey stack against real key events on private X servers and checks both what
 * the program did and what the focused window still received. The keyboard session sends keys and
 * logs what its window gets, while the stack records the calls the hotkey leads to, so a swallowed
 * key shows as a call without a log entry. Hold times and retry delays come from the stack's own
 * clock, which the tests advance by hand, while X events arrive in real time and have to be waited
 * for. The last tests cover a source that cannot start and the fallback after repeated failed
 * attempts.
 */
#include "GlobalHotkeyStack.h"
#include "Support/Desktop/X11KeyboardSession.h"
#include "Support/EventLoopWait.h"
#include "Support/PrivateXServer.h"
#include "VelmoraCore/Platform/X11/X11HotkeySource.h"
#include "VelmoraCore/Shortcuts/Hotkeys/HotkeyCompatibilityModeCopy.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureState.h"

#include <QProcess>

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::PrivateXServer;
using dantrel::test::runEventLoopUntil;
using test::GlobalHotkeyStack;
using test::X11KeyboardSession;

// Modifier bits for the shortcuts bound below; they are joined with or, so control | shift is
// 0x60000.
constexpr quint64 shift = 0x20000;
constexpr quint64 control = 0x40000;

// A private X server with a focused window at its keyboard and the
// program's global hotkey installed on it (Alt+Space records, automatic
// behaviour).
class GlobalHotkeyTest : public testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no test sends keys without a
    // server, a keyboard window and an installed hotkey.
    void SetUp() override {
        ASSERT_TRUE(server_.isRunning());
        ASSERT_TRUE(keyboard_.isOpen());
        stack_.service().setupGlobalHotkey();
        ASSERT_TRUE(stack_.service().hotkeyEventTapCoordinator().hasInstallation());
    }

    // Taps the sentinel key and waits until the window has it: every key
    // sent before has then been answered by the hotkey, and what it posted
    // has run.
    void sync() {
        // The count is taken before the tap because the log keeps entries from earlier syncs. On a
        // second sync in one test seen is 1, and the wait ends at the second release of x.
        const qsizetype seen = keyboard_.received().count("release x");
        keyboard_.tap("x");
        ASSERT_TRUE(
            runEventLoopUntil([&] { return keyboard_.received().count("release x") > seen; }, 5s));
        GlobalHotkeyStack::settle();
    }

    bool windowGot(const QString& entry) { return keyboard_.received().contains(entry); }

    // Whether the calls come to be exactly these (the main thread may run
    // the last of them a moment after the window had its sentinel).
    bool callsBecome(const QStringList& expected) {
        // The whole list is compared, so a surplus call makes the wait run out after 2 s and
        // return false.
        return runEventLoopUntil([&] { return stack_.calls == expected; }, 2s);
    }

    // The order matters: the keyboard and the stack are built from the server's display name, and
    // they are destroyed before the server goes away.
    PrivateXServer server_;
    X11KeyboardSession keyboard_{server_.displayName()};
    GlobalHotkeyStack stack_{server_.displayName()};
};

TEST_F(GlobalHotkeyTest, TappingTheHotkeyStartsRecordingAndTheWindowNeverSeesSpace) {
    keyboard_.tapChord({"Alt_L", "space"});
    sync();

    EXPECT_TRUE(callsBecome(QStringList{"toggle"})) << stack_.calls.join(',').toStdString();
    EXPECT_TRUE(stack_.recording());
    EXPECT_FALSE(windowGot("press space"));
    EXPECT_FALSE(windowGot("release space"));
    // The modifier itself is never taken from the window.
    EXPECT_TRUE(windowGot("press Alt_L"));
    EXPECT_TRUE(windowGot("release Alt_L"));
}

TEST_F(GlobalHotkeyTest, OtherChordsAndEscapeWhileIdleReachTheWindow) {
    // Shift turns Alt+Space into another chord, so this space and the plain one below make the two
    // presses counted at the end. The two Escapes, bare and with Control, pass because nothing is
    // being recorded.
    keyboard_.tapChord({"Shift_L", "Alt_L", "space"});
    keyboard_.tap("Escape");
    keyboard_.tapChord({"Control_L", "Escape"});
    keyboard_.tap("space");
    sync();

    EXPECT_TRUE(stack_.calls.isEmpty());
    EXPECT_EQ(keyboard_.received().count("press space"), 2);
    EXPECT_EQ(keyboard_.received().count("press Escape"), 2);
}

TEST_F(GlobalHotkeyTest, EscapeWithAnyModifiersCancelsARecordingAndIsSwallowed) {
    // Escape belongs to the hotkey only during a recording, so the state is set before the key is
    // sent.
    stack_.setRecording(true);
    keyboard_.tapChord({"Super_L", "Escape"});
    sync();

    EXPECT_TRUE(callsBecome(QStringList{"cancelRecording"}))
        << stack_.calls.join(',').toStdString();
    EXPECT_FALSE(windowGot("press Escape"));

    // Back to idle, Escape is the window's again.
    keyboard_.tap("Escape");
    sync();
    EXPECT_TRUE(windowGot("press Escape"));
    // The list still holds the cancel from the first Escape; an unchanged single entry shows that
    // the second one added nothing.
    EXPECT_TRUE(callsBecome(QStringList{"cancelRecording"}))
        << stack_.calls.join(',').toStdString();
}

TEST_F(GlobalHotkeyTest, HoldingTheHotkeyRecordsFromTheHoldThresholdUntilRelease) {
    keyboard_.press("Alt_L");
    keyboard_.press("space");
    // The key press travels through the server in real time. If the clock moved before the planner
    // had seen it, the hold would be measured from a later start and the steps below would miss
    // the threshold.
    ASSERT_TRUE(runEventLoopUntil([&] { return stack_.interaction().planner().isHotkeyDown; }));
    stack_.clock().advance(219ms);
    EXPECT_TRUE(stack_.calls.isEmpty());
    // 219 ms gave no call and this millisecond makes 220, the hold threshold. The 780 ms that
    // follow bring the hold to one second.
    stack_.clock().advance(1ms);
    EXPECT_TRUE(callsBecome(QStringList{"start"})) << stack_.calls.join(',').toStdString();
    stack_.clock().advance(780ms);

    keyboard_.release("space");
    keyboard_.release("Alt_L");
    sync();
    // A release after the threshold ends the recording with stop; a short tap would have given
    // toggle instead.
    EXPECT_TRUE(callsBecome((QStringList{"start", "stop"})))
        << stack_.calls.join(',').toStdString();
    EXPECT_FALSE(windowGot("press space"));
}

TEST_F(GlobalHotkeyTest, AHoldStopsWhenAltIsReleasedBeforeSpace) {
    keyboard_.press("Alt_L");
    keyboard_.press("space");
    ASSERT_TRUE(runEventLoopUntil([&] { return stack_.interaction().planner().isHotkeyDown; }));
    // One step of a second passes the 220 ms threshold, so the recording has started before a key
    // is let go.
    stack_.clock().advance(1s);
    ASSERT_EQ(stack_.calls, QStringList{"start"});

    keyboard_.release("Alt_L");
    // Waiting here, with space still down, ties the second call to the release of Alt. Releasing
    // space first would leave open which key stopped the recording.
    ASSERT_TRUE(runEventLoopUntil([&] { return stack_.calls.size() == 2; }, 5s))
        << stack_.calls.join(',').toStdString() << " / "
        << keyboard_.received().join(',').toStdString();
    // The late release of space must neither add a third call nor reach the window, which never
    // saw the press.
    keyboard_.release("space");
    sync();
    EXPECT_TRUE(callsBecome((QStringList{"start", "stop"})))
        << stack_.calls.join(',').toStdString();
    EXPECT_FALSE(windowGot("press space"));
    EXPECT_FALSE(windowGot("release space"));
}

TEST_F(GlobalHotkeyTest, NumLockAndCapsLockDoNotHideTheHotkey) {
    // A lock stays on after its tap and adds a modifier bit to the events that follow, while an X
    // key grab matches one exact set of modifiers. The first chord runs with Num Lock on, the
    // second with Caps Lock alone, and each must toggle.
    keyboard_.tap("Num_Lock");
    keyboard_.tapChord({"Alt_L", "space"});
    keyboard_.tap("Num_Lock");
    keyboard_.tap("Caps_Lock");
    keyboard_.tapChord({"Alt_L", "space"});
    keyboard_.tap("Caps_Lock");
    sync();

    EXPECT_TRUE(callsBecome((QStringList{"toggle", "toggle"})))
        << stack_.calls.join(',').toStdString();
    EXPECT_FALSE(windowGot("press space"));
}

TEST_F(GlobalHotkeyTest, AHeldShortcutActsOnceAndItsRepeatsReachTheWindow) {
    stack_.bind(AppPreferencesKeys::workspaceShortcuts, "home", {4, control | shift, "⌃⇧H"});
    keyboard_.repeatHeldKeys(100, 20);
    keyboard_.press("Control_L");
    keyboard_.press("Shift_L");
    keyboard_.press("h");
    // A third press of h in the window can only come from key repeat, since the test presses it
    // once. The single call expected below shows that the repeats did not trigger the shortcut
    // again.
    EXPECT_TRUE(runEventLoopUntil([&] { return keyboard_.received().count("press h") >= 3; }, 5s));
    keyboard_.release("h");
    keyboard_.release("Shift_L");
    keyboard_.release("Control_L");
    sync();

    EXPECT_TRUE(callsBecome(QStringList{"shortcut:home"})) << stack_.calls.join(',').toStdString();
}

TEST_F(GlobalHotkeyTest, OnboardingSwallowsConfiguredChordsAndCapturePassesThem) {
    stack_.service().hotkeyShortcutRoutingCoordinatorStore().setOnboardingVisible(true);
    keyboard_.tapChord({"Alt_L", "space"});
    sync();
    EXPECT_TRUE(stack_.calls.isEmpty());
    // The log accumulates, so the absence of space has to be checked before the capture step,
    // which lets a space through.
    EXPECT_FALSE(windowGot("press space"));
    stack_.service().hotkeyShortcutRoutingCoordinatorStore().setOnboardingVisible(false);

    // This state is set through static calls and outlives the fixture. It is cleared before the
    // checks, as a value left behind would change how later chords are handled.
    ShortcutCaptureState::setCapturing(true);
    keyboard_.tapChord({"Alt_L", "space"});
    sync();
    ShortcutCaptureState::setCapturing(false);
    EXPECT_TRUE(stack_.calls.isEmpty());
    EXPECT_TRUE(windowGot("press space"));

    // With both states cleared the same chord acts again, so neither leaves the hotkey disabled.
    keyboard_.tapChord({"Alt_L", "space"});
    sync();
    EXPECT_TRUE(callsBecome(QStringList{"toggle"})) << stack_.calls.join(',').toStdString();
}

TEST_F(GlobalHotkeyTest, ALayoutChangeMovesTheGrabsToTheKeysThatNowCarryTheChord) {
    // Ctrl+Z: on a German layout Z sits where Y is on an American one.
    stack_.bind(AppPreferencesKeys::workspaceShortcuts, "history", {6, control, "⌃Z"});
    // The key code is read before the switch, as it is the reference for noticing that the layout
    // has changed.
    const int americanZ = keyboard_.keycodeOf("z");
    const int exitCode = QProcess::execute(
        QStringLiteral("setxkbmap"),
        {QStringLiteral("-display"), server_.displayName(), QStringLiteral("de")});
    ASSERT_EQ(exitCode, 0);
    // Both connections learn the new layout from the server; wait until
    // the grab has moved with it.
    ASSERT_TRUE(runEventLoopUntil(
        [&] {
            keyboard_.refreshLayout();
            // Until the session sees the new layout, tapping z would press the old key and could
            // fire the old grab, which would prove nothing.
            if (keyboard_.keycodeOf("z") == americanZ) {
                return false;
            }
            // The hotkey's connection may learn the layout later than the session, so the chord is
            // tapped again on each pass until a call appears. Several calls may pile up this way,
            // which is why just the first one is compared below.
            keyboard_.tapChord({"Control_L", "z"});
            runEventLoopUntil([&] { return !stack_.calls.isEmpty(); }, 200ms);
            return !stack_.calls.isEmpty();
        },
        10s));
    EXPECT_EQ(stack_.calls.first(), "shortcut:history");
    // On the German layout Y sits on the key that carried Z before. Its press reaching the window
    // shows that the old grab was given up.
    keyboard_.tapChord({"Control_L", "y"});
    sync();
    EXPECT_TRUE(windowGot("press y"));
}

// Answers every event without taking it.
class DecliningListener final : public HotkeySource::Listener {
public:
    bool keyDown(const HotkeySourceEvent&) override { return false; }
    bool keyUp(const HotkeySourceEvent&) override { return false; }
    void modifiersChanged(const HotkeySourceEvent&) override {}
    void otherKeyDown(const HotkeySourceEvent&) override {}
};

TEST(X11HotkeySourceTest, StartsNothingWithoutAnXDisplay) {
    DecliningListener listener;
    X11HotkeySource source(X11HotkeySource::Mode::grab, QStringLiteral(":4093"));
    // The failure is reported through the result, and the source must not count as healthy
    // afterwards.
    EXPECT_FALSE(source.start({{49, 0x80000, false}}, listener));
    EXPECT_FALSE(source.isHealthy());
}

TEST(GlobalHotkeyCompatibilityTest, AHeldChordFallsBackToMonitorsAfterSixAttempts) {
    PrivateXServer server;
    ASSERT_TRUE(server.isRunning());
    // The rival has to hold the chord before the stack starts: X gives a key combination to one
    // client at a time, so the stack's own grab is refused on each attempt.
    const test::X11RivalGrab rival(server.displayName());
    X11KeyboardSession keyboard(server.displayName());
    GlobalHotkeyStack stack(server.displayName());

    const auto start = stack.clock().now();
    stack.service().setupGlobalHotkey();
    int expected = 1;
    EXPECT_EQ(stack.attempts(), expected);
    // Attempts at 0, 1, 3, 6, 10 and 15 s.
    for (const int second : {1, 3, 6, 10, 15}) {
        // Advances to 1 ms before the next attempt, counted from the start. For 3 s the clock
        // stands at 1 s, so it moves 1999 ms, and the last millisecond must bring the third
        // attempt.
        stack.clock().advance(start + std::chrono::seconds(second) - 1ms - stack.clock().now());
        EXPECT_EQ(stack.attempts(), expected) << "before " << second << " s";
        stack.clock().advance(1ms);
        EXPECT_EQ(stack.attempts(), ++expected) << "at " << second << " s";
    }
    EXPECT_EQ(stack.attempts(), 6);
    EXPECT_FALSE(stack.service().hotkeyEventTapCoordinator().hasInstallation());
    EXPECT_TRUE(stack.service().hotkeyMonitorCoordinator().hasFallbackMonitors());
    EXPECT_FALSE(stack.service().hotkeyMonitorCoordinator().hasTapHealthTimer());
    EXPECT_EQ(stack.notifications,
              QStringList{HotkeyCompatibilityModeCopy::fallbackNotification(stack.defaults())});
    // A further minute brings no seventh attempt: after the fallback the retries are over.
    stack.clock().advance(60s);
    EXPECT_EQ(stack.attempts(), 6);

    // The monitors observe the hotkey without taking it from anyone.
    keyboard.press("Alt_L");
    keyboard.press("space");
    keyboard.release("space");
    keyboard.release("Alt_L");
    // The clock stands still between press and release, so the hold threshold is not reached and
    // the monitors report a tap.
    EXPECT_TRUE(runEventLoopUntil([&] { return !stack.calls.isEmpty(); }, 5s));
    EXPECT_EQ(stack.calls, QStringList{"toggle"});
}

TEST(GlobalHotkeyCompatibilityTest, WithoutADisplayInAppShortcutsStillWork) {
    GlobalHotkeyStack stack(QStringLiteral(":4093"));
    stack.service().setupGlobalHotkey();
    // 20 s lies past the last attempt at 15 s, so the fallback has been reached and announced
    // once.
    stack.clock().advance(20s);
    EXPECT_EQ(stack.attempts(), 6);
    EXPECT_EQ(stack.notifications.size(), 1);

    // The local monitor's handlers still route keys pressed in the
    // program's own windows.
    EXPECT_TRUE(stack.service().handleHotkeyDown({49, 0x80000, false}));
    EXPECT_TRUE(stack.service().handleHotkeyUp({49, 0x80000, false}));
    EXPECT_EQ(stack.calls, QStringList{"toggle"});
}

} // namespace
} // namespace velmora
