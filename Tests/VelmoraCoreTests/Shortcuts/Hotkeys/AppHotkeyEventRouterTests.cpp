/*
 * Sends key events straight into HotkeyService and checks two things: whether the event is taken
 * (true) or let through (false), and what the service then does. The CG handlers give their answer
 * at once but leave their effects to postToMain, which here queues them in posted_. A test
 * therefore checks the return value, calls runPosted() to play the main thread, and then looks at
 * matches_ or at the script's list of calls. Shortcuts and hotkey settings reach the service
 * through defaults_, a store in a temporary folder that the tests write to directly.
 */
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/Hotkeys/HotkeyService.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureState.h"
#include "VelmoraCore/Shortcuts/ModeShortcut.h"
#include "VelmoraCoreTests/Shortcuts/Hotkeys/HotkeyEventScript.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace velmora {
namespace {

using namespace std::chrono_literals;

constexpr quint16 space = 49;
constexpr quint16 escape = 53;
constexpr quint16 keyH = 4;
constexpr quint64 option = 0x80000;
constexpr quint64 shift = 0x20000;
constexpr quint64 command = 0x100000;
// These bits tell the left Option key from the right one; the plain option bit is the same for
// both.
constexpr quint64 leftOption = 0x20;
constexpr quint64 rightOption = 0x40;

// The routing of the grab handlers, with their posted work held until
// runPosted() (the main thread's turn) and a pretend recording behind the
// interaction coordinator.
class AppHotkeyEventRouterTest : public testing::Test {
protected:
    // The callbacks capture this while posted_ and matches_, declared after router_, are not yet
    // built. They may be stored during construction but must not run until it ends.
    AppHotkeyEventRouterTest()
        : defaults_(std::make_shared<UserDefaultsStore>(folder_.filePath("defaults.json")))
        , script_(HotkeyInteractionBehavior::automatic)
        , router_({}, operations(), defaults_, script_.interaction(), script_.clock()) {}

    HotkeyService::Operations operations() {
        return {
            .postToMain =
                [this](std::function<void()> work) { posted_.push_back(std::move(work)); },
            .executeShortcut =
                [this](const AppHotkeyShortcutRoutingCoordinator::Match& match) {
                    matches_.push_back(match);
                },
            .sendError = {},
            .currentChords = {},
            .accessibilityTrusted = {},
            .inputMonitoringGranted = {},
        };
    }

    // Each piece of work leaves the queue before it runs, so work that posts more work cannot
    // disturb the entry in hand, and the loop runs the new work too.
    void runPosted() {
        while (!posted_.empty()) {
            const std::function<void()> work = std::move(posted_.front());
            posted_.pop_front();
            work();
        }
    }

    // Reads the stored map, adds one entry and writes the whole map back, so a second bind under
    // the same key keeps the shortcuts already there.
    void bind(QLatin1StringView key, const QString& name, ModeShortcut shortcut) {
        ModeShortcutMap shortcuts;
        if (const auto data = defaults_->data(QString(key))) {
            shortcuts = decodeModeShortcutMap(*data);
        }
        shortcuts.insert(name, shortcut);
        defaults_->setData(QString(key), encodeModeShortcutMap(shortcuts));
    }

    QTemporaryDir folder_;
    std::shared_ptr<UserDefaultsStore> defaults_;
    test::RecordingScript script_;
    HotkeyService router_;
    std::deque<std::function<void()>> posted_;
    std::vector<AppHotkeyShortcutRoutingCoordinator::Match> matches_;
};

TEST_F(AppHotkeyEventRouterTest, EscapeIsTakenOnlyWhileARecordingRunsOrProcesses) {
    EXPECT_FALSE(router_.handleCGHotkeyDown(escape, 0, false));
    router_.recordingStateChanged(false, true);
    // Escape is taken even with Command held, and the second flag alone is enough: the first one
    // is false here.
    EXPECT_TRUE(router_.handleCGHotkeyDown(escape, command, false));
    EXPECT_EQ(script_.cancelsWithoutForce(), 0) << "nothing acts before the main thread's turn";
    runPosted();
    EXPECT_EQ(script_.cancelsWithoutForce(), 1);
}

TEST_F(AppHotkeyEventRouterTest, OnlyTheExactHotkeyChordIsTaken) {
    EXPECT_FALSE(router_.handleCGHotkeyDown(space, option | shift, false));
    EXPECT_FALSE(router_.handleCGHotkeyDown(space, 0, false));
    // Caps lock and the device-side bits do not count.
    EXPECT_TRUE(router_.handleCGHotkeyDown(space, option | leftOption | 0x10000, false));
    // The tracker remembers which key went down as the hotkey, which is how the later release is
    // known to belong to it.
    EXPECT_EQ(router_.recordingHotkeyKeyTracker().matchedKeyDownKeyCode(), space);
    // Its repeats are swallowed and do nothing.
    EXPECT_TRUE(router_.handleCGHotkeyDown(space, option, true));
    EXPECT_TRUE(router_.handleCGHotkeyUp(space, option));
    runPosted();
    // The clock never moves in this test, so press and release both fall at 0 ms. That is a short
    // tap, which gives one toggle, stamped with the time 0.
    EXPECT_EQ(script_.calls(), QStringList{"toggle@0"});
}

TEST_F(AppHotkeyEventRouterTest, AShortcutOnTheHotkeyChordWinsAndWorkspaceBeatsMode) {
    bind(AppPreferencesKeys::workspaceShortcuts, "history", {space, option, "⌥Space"});
    bind(AppPreferencesKeys::modeShortcuts, "6f1c1c49-98a5-4bb4-9a43-5a3e9e0f3f11",
         {space, option, "⌥Space"});
    // Three candidates share this chord: the workspace shortcut, the mode shortcut and the
    // recording hotkey. One press must give exactly one match and leave the recording alone.
    EXPECT_TRUE(router_.handleCGHotkeyDown(space, option, false));
    runPosted();
    ASSERT_EQ(matches_.size(), 1u);
    EXPECT_EQ(matches_[0],
              AppHotkeyShortcutRoutingCoordinator::Match(WorkspaceShortcutAction::history));
    EXPECT_TRUE(script_.calls().isEmpty());
    // A repeat never runs a shortcut; it is not the hotkey either.
    bind(AppPreferencesKeys::workspaceShortcuts, "home", {keyH, command, "⌘H"});
    EXPECT_FALSE(router_.handleCGHotkeyDown(keyH, command, true));
}

TEST_F(AppHotkeyEventRouterTest, UndecodableShortcutMapsLeaveTheHotkeyWorking) {
    defaults_->setData(QString(AppPreferencesKeys::workspaceShortcuts), "{not json");
    // 70000 does not fit a 16-bit key code, whose highest value is 65535, while the flags 524288
    // are 0x80000, the Option bit.
    defaults_->setData(QString(AppPreferencesKeys::modeShortcuts),
                       R"({"x":{"keyCode":70000,"modifierFlags":524288,"display":"?"}})");
    // Cut to 16 bits, 70000 becomes 4464. Were the stored code cut down instead of refused, Option
    // with key 4464 would match here.
    EXPECT_FALSE(router_.handleCGHotkeyDown(70000 & 0xFFFF, option, false));
    EXPECT_TRUE(router_.handleCGHotkeyDown(space, option, false));
    EXPECT_TRUE(matches_.empty());
}

TEST_F(AppHotkeyEventRouterTest, ARefreshForgetsTheHeldKey) {
    EXPECT_TRUE(router_.handleCGHotkeyDown(space, option, false));
    runPosted();
    defaults_->setInteger(QString(AppPreferencesKeys::hotkeyKeyCode), keyH);
    router_.refreshShortcutRoutingCoordinator();
    EXPECT_EQ(router_.recordingHotkeyKeyTracker().matchedKeyDownKeyCode(), std::nullopt);
    // The release of the old hotkey is no release any more; one of the new
    // hotkey is.
    EXPECT_FALSE(router_.handleCGHotkeyUp(space, option));
    // No press of the new key was ever sent, yet its release is taken: the release is judged by
    // the hotkey now in force.
    EXPECT_TRUE(router_.handleCGHotkeyUp(keyH, option));
}

TEST_F(AppHotkeyEventRouterTest, OnboardingSwallowsTheHotkeyAcrossASettingsChange) {
    // The flag is set before the refresh to show that rebuilding the routing keeps it.
    router_.hotkeyShortcutRoutingCoordinatorStore().setOnboardingVisible(true);
    router_.refreshShortcutRoutingCoordinator();
    EXPECT_TRUE(router_.handleCGHotkeyDown(space, option, false));
    EXPECT_TRUE(router_.handleCGHotkeyUp(space, option));
    EXPECT_TRUE(posted_.empty()) << "a swallowed chord does nothing";
    router_.hotkeyShortcutRoutingCoordinatorStore().setOnboardingVisible(false);
    // Clearing the flag needs no refresh; the very next press posts work again.
    EXPECT_TRUE(router_.handleCGHotkeyDown(space, option, false));
    EXPECT_FALSE(posted_.empty());
}

TEST_F(AppHotkeyEventRouterTest, AModifierOnlyHotkeyFollowsFlagsAndEndsOnARegularKey) {
    defaults_->setInteger(QString(AppPreferencesKeys::hotkeyKeyCode), 61);
    router_.refreshShortcutRoutingCoordinator();
    // The left Option key is not the right one.
    router_.handleCGFlagsChanged(58, option | leftOption);
    runPosted();
    EXPECT_FALSE(script_.interaction().modifierPlanner().isPressed);
    // For a modifier key the flags tell press from release: the right-side bit is set, so key 61
    // has gone down.
    router_.handleCGFlagsChanged(61, option | rightOption);
    runPosted();
    EXPECT_TRUE(script_.interaction().modifierPlanner().isPressed);
    // The modifier stays held here, and the planner notes that a regular key joined it, so the
    // press is no longer the modifier alone.
    router_.handleObservedRegularKeyDown(keyH, option | rightOption);
    runPosted();
    EXPECT_TRUE(script_.interaction().modifierPlanner().regularKeyObservedWhilePressed);
}

TEST_F(AppHotkeyEventRouterTest, NothingIsRoutedWhileAChordIsCaptured) {
    // The capture state is static and outlives the test. It is set back below, past EXPECT checks
    // that do not end the test on failure, so that later tests still get their events routed.
    ShortcutCaptureState::setCapturing(true);
    // With both flags true Escape would normally be taken, so the refusal below can come from
    // nothing but the capture.
    router_.recordingStateChanged(true, true);
    EXPECT_FALSE(router_.handleCGHotkeyDown(space, option, false));
    EXPECT_FALSE(router_.handleCGHotkeyDown(escape, 0, false));
    EXPECT_FALSE(router_.handleHotkeyDown({space, option, false}));
    ShortcutCaptureState::setCapturing(false);
    EXPECT_TRUE(posted_.empty());
}

TEST_F(AppHotkeyEventRouterTest, MonitorsRouteEscapeLikeAnyKeyWhileIdle) {
    bind(AppPreferencesKeys::workspaceShortcuts, "home", {escape, 0, "Esc"});
    EXPECT_TRUE(router_.handleHotkeyDown({escape, 0, false}));
    // No runPosted() comes first: this handler runs the shortcut before it returns, unlike the CG
    // handlers.
    EXPECT_EQ(matches_.size(), 1u);
    // The recording is set on the script, not through recordingStateChanged(), and the handler
    // still sees it. Escape now cancels and its shortcut stays quiet, so the count of matches
    // remains 1.
    script_.setRecording(true);
    EXPECT_TRUE(router_.handleHotkeyDown({escape, 0, false}));
    EXPECT_EQ(script_.cancelsWithoutForce(), 1);
    EXPECT_EQ(matches_.size(), 1u);
}

TEST_F(AppHotkeyEventRouterTest, PostedWorkIsDroppedOnceTheRouterIsGone) {
    auto router = std::make_unique<HotkeyService>(HotkeyService::Roads{}, operations(), defaults_,
                                                  script_.interaction(), script_.clock());
    router->recordingStateChanged(true, true);
    EXPECT_TRUE(router->handleCGHotkeyDown(escape, 0, false));
    // The work is still in the fixture's queue and outlives its router, so when it runs it must
    // notice that the router is gone and touch nothing.
    router.reset();
    runPosted();
    EXPECT_EQ(script_.cancelsWithoutForce(), 0);
}

} // namespace
} // namespace velmora
