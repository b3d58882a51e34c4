/*
 * Covers hotkey commands that arrive as press, release or tap instead of as real key events. The
 * first tests feed a source directly and compare the listener's written record, with clocks the
 * test controls, so order, repeat flags and time stamps are exact. The later ones put the same
 * source under the full hotkey stack and check the resulting toggle, start and stop calls. There
 * the source and the stack share one clock, and queued work has to be settled before the calls are
 * compared.
 */
#include "GlobalHotkeyStack.h"
#include "VelmoraCore/Contracts/Hotkeys/HotkeyRoad.h"
#include "VelmoraCore/Platform/Compositor/CompositorCommandHotkeySource.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureState.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace velmora {
namespace compositor_command_hotkey_source_tests {
namespace {

using namespace std::chrono_literals;
using test::GlobalHotkeyStack;

// 0x80000 is 524288 in decimal, which is how the modifier flags appear in the expected event
// strings.
constexpr GlobalHotkeyChord optionSpace{49, 0x80000, false};

// Writes down every event as "down 49/524288@7", "up ...", with its repeat
// flag as " repeat".
class RecordingListener final : public HotkeySource::Listener {
public:
    bool keyDown(const HotkeySourceEvent& event) override {
        write("down", event);
        return true;
    }
    bool keyUp(const HotkeySourceEvent& event) override {
        write("up", event);
        return true;
    }
    void modifiersChanged(const HotkeySourceEvent& event) override { write("modifiers", event); }
    void otherKeyDown(const HotkeySourceEvent& event) override { write("other", event); }

    QStringList events;

private:
    // The time is the source's own stamp in clock units, so a second press stamped 2 ms reads
    // "down 49/524288@2 repeat".
    void write(const char* kind, const HotkeySourceEvent& event) {
        events.append(QStringLiteral("%1 %2/%3@%4%5")
                          .arg(QLatin1StringView(kind))
                          .arg(event.key.keyCode)
                          .arg(event.key.modifierFlags)
                          .arg(event.time.count())
                          .arg(event.key.isRepeat ? QStringLiteral(" repeat") : QString()));
    }
};

struct CommandCase {
    const char* name;
    std::vector<HotkeyCommand> commands;
    QStringList events;
};

TEST(CompositorCommandHotkeySourceTest, CommandsBecomeTheRecordingChordsKeyDownAndKeyUp) {
    const std::vector<CommandCase> cases{
        {"press then release",
         {HotkeyCommand::press, HotkeyCommand::release},
         {"down 49/524288@1", "up 49/524288@2"}},
        {"tap is both at once", {HotkeyCommand::tap}, {"down 49/524288@1", "up 49/524288@2"}},
        {"a second press is a repeat",
         {HotkeyCommand::press, HotkeyCommand::press},
         {"down 49/524288@1", "down 49/524288@2 repeat"}},
        {"a release without a press is dropped", {HotkeyCommand::release}, {}},
        {"a release after a tap is dropped",
         {HotkeyCommand::tap, HotkeyCommand::release},
         {"down 49/524288@1", "up 49/524288@2"}},
    };
    for (const CommandCase& c : cases) {
        long long tick = 0;
        // A new source for each case, because some cases end with the key still down and the next
        // press would then count as a repeat. The clock moves on 1 ms per reading, so a tap
        // stamped 1 and 2 took two readings.
        CompositorCommandHotkeySource source([] { return optionSpace; },
                                             [&tick] { return std::chrono::milliseconds(++tick); });
        RecordingListener listener;
        ASSERT_TRUE(source.start({optionSpace}, listener));
        for (const HotkeyCommand command : c.commands) {
            // True means the command was taken, not that an event followed: a release without a
            // press is accepted and then dropped.
            EXPECT_TRUE(source.receive(command)) << c.name;
        }
        EXPECT_EQ(listener.events, c.events) << c.name;
    }
}

// A command from its own launch: when it was launched and how long after the
// previous command it reaches the instance.
struct TimedCommand {
    // Launch time and arrival are separate because each command comes from its own process, and a
    // later launch can overtake an earlier one. No launch time means the order cannot be
    // recovered.
    HotkeyCommand command;
    std::optional<std::chrono::milliseconds> launchedAt;
    std::chrono::milliseconds arrivesAfter;
};

struct TimedCommandCase {
    const char* name;
    std::vector<TimedCommand> commands;
    QStringList events;
};

TEST(CompositorCommandHotkeySourceTest, CommandsAreReportedInTheOrderTheyWereLaunched) {
    constexpr auto press = HotkeyCommand::press;
    constexpr auto release = HotkeyCommand::release;
    // Expected stamps are arrival times, the running sum of arrivesAfter. In the first case the
    // release arrives at 1 and waits; the press arrives at 1 + 20 = 21 and was launched earlier (5
    // before 10), so down and up are both stamped 21. The next pair lands at 21 + 900 = 921 and
    // 971. In the fourth case the press comes at 401, after the wait has run out, yet its earlier
    // launch still brings the release with it. Presses 40 ms apart make a repeat, while 600 ms
    // apart they make a new press.
    const std::vector<TimedCommandCase> cases{
        {"a tap's release that comes first waits for its press",
         {{release, 10ms, 1ms}, {press, 5ms, 20ms}, {press, 900ms, 900ms}, {release, 950ms, 50ms}},
         {"down 49/524288@21", "up 49/524288@21", "down 49/524288@921", "up 49/524288@971"}},
        {"a release that no press joins is dropped",
         {{release, 10ms, 1ms}, {press, 400ms, 300ms}},
         {"down 49/524288@301"}},
        {"a press launched after the waiting release goes down alone",
         {{release, 10ms, 1ms}, {press, 20ms, 5ms}},
         {"down 49/524288@6"}},
        {"a press later than the wait but launched before the release is not left down",
         {{release, 10ms, 1ms}, {press, 5ms, 400ms}, {press, 900ms, 500ms}},
         {"down 49/524288@401", "up 49/524288@401", "down 49/524288@901"}},
        {"an untimed release is dropped at once",
         {{release, std::nullopt, 1ms}, {press, std::nullopt, 5ms}},
         {"down 49/524288@6"}},
        {"a quick second press is a repeat",
         {{press, 0ms, 1ms}, {press, 40ms, 40ms}},
         {"down 49/524288@1", "down 49/524288@41 repeat"}},
        {"a press long after a press without a release is a new press",
         {{press, 0ms, 1ms}, {press, 5000ms, 5000ms}, {release, 5100ms, 100ms}},
         {"down 49/524288@1", "down 49/524288@5001", "up 49/524288@5101"}},
        {"an untimed press long after is a new press too",
         {{press, std::nullopt, 1ms}, {press, std::nullopt, 600ms}},
         {"down 49/524288@1", "down 49/524288@601"}},
    };
    for (const TimedCommandCase& c : cases) {
        std::chrono::milliseconds now{0};
        CompositorCommandHotkeySource source([] { return optionSpace; }, [&now] { return now; });
        RecordingListener listener;
        ASSERT_TRUE(source.start({optionSpace}, listener));
        for (const TimedCommand& command : c.commands) {
            // Time moves only here, so the source has to judge an expired wait from the clock when
            // the next command arrives; no event loop runs in between.
            now += command.arrivesAfter;
            const std::optional<std::chrono::nanoseconds> launchedAt =
                command.launchedAt ? std::optional<std::chrono::nanoseconds>(*command.launchedAt)
                                   : std::nullopt;
            EXPECT_TRUE(source.receive(LaunchedHotkeyCommand{command.command, launchedAt}))
                << c.name;
        }
        EXPECT_EQ(listener.events, c.events) << c.name;
    }
}

TEST(CompositorCommandHotkeySourceTest, NothingIsReportedBeforeStartWhileSuspendedOrAfterStop) {
    CompositorCommandHotkeySource source([] { return optionSpace; });
    RecordingListener listener;
    // Without a listener there is nobody to report to, so the command is refused and the caller
    // can tell.
    EXPECT_FALSE(source.receive(HotkeyCommand::tap));
    EXPECT_FALSE(source.isHealthy());

    // Starting succeeds with no chords given; the chord to report comes from the callback passed
    // to the constructor.
    ASSERT_TRUE(source.start({}, listener));
    EXPECT_TRUE(source.isHealthy());
    EXPECT_EQ(source.road(), HotkeyRoad::compositorKeyBinding);
    EXPECT_EQ(source.capabilities(), (HotkeySourceCapabilities{true, true, true}));
    source.setSuspended(true);
    // Suspension refuses the command outright instead of holding it back, so nothing is delivered
    // once suspension ends.
    EXPECT_FALSE(source.receive(HotkeyCommand::press));
    source.setSuspended(false);
    source.stop();
    EXPECT_FALSE(source.receive(HotkeyCommand::press));
    EXPECT_TRUE(listener.events.isEmpty());
}

TEST(HotkeyRoadTest, EachRoadHasItsTitle) {
    EXPECT_EQ(title(HotkeyRoad::x11KeyGrab), QStringLiteral("X11 key grab"));
    EXPECT_EQ(title(HotkeyRoad::desktopShortcutPortal),
              QStringLiteral("Desktop shortcut (portal)"));
    EXPECT_EQ(title(HotkeyRoad::compositorKeyBinding), QStringLiteral("Compositor key binding"));
}

// The program's global hotkey with the compositor's key binding as its
// source: the commands drive the same rules as the keys of the X11 grab.
class CompositorHotkeyStackTest : public testing::Test {
protected:
    CompositorHotkeyStackTest() { stack_.service().setupGlobalHotkey(); }

    bool send(HotkeyCommand command) {
        // The answer is taken before settling: it tells whether the source accepted the command,
        // while the effects on the stack's calls show only after settle has run.
        const bool taken = source_->receive(command);
        GlobalHotkeyStack::settle();
        return taken;
    }

    // Declared before stack_, whose installation hands out this pointer. The clock callback refers
    // to stack_, which is built later, so it may run only once the fixture is complete. Sharing
    // that clock keeps event stamps in step with the stack's hold timing.
    std::shared_ptr<CompositorCommandHotkeySource> source_ =
        std::make_shared<CompositorCommandHotkeySource>(
            [] { return optionSpace; },
            [this] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                    stack_.clock().now().time_since_epoch());
            });
    GlobalHotkeyStack stack_{
        QString(), AppHotkeyEventTapCoordinator::sourceInstallation([this] { return source_; })};
};

TEST_F(CompositorHotkeyStackTest, ATapTogglesAndAHoldRecordsUntilTheRelease) {
    ASSERT_TRUE(stack_.service().hotkeyEventTapCoordinator().hasInstallation());
    EXPECT_TRUE(send(HotkeyCommand::tap));
    EXPECT_EQ(stack_.calls, QStringList{"toggle"});
    EXPECT_TRUE(stack_.recording());
    EXPECT_TRUE(send(HotkeyCommand::tap));
    EXPECT_EQ(stack_.calls, (QStringList{"toggle", "toggle"}));
    EXPECT_FALSE(stack_.recording());

    // Held past the threshold: push-to-talk from the hold to the release.
    EXPECT_TRUE(send(HotkeyCommand::press));
    // The hold threshold is 220 ms: at 219 the calls still number two, and the one further
    // millisecond brings the third, "start".
    stack_.clock().advance(219ms);
    EXPECT_EQ(stack_.calls.size(), 2);
    stack_.clock().advance(1ms);
    // Advancing the clock only makes the hold due; the call itself arrives through the event loop,
    // so it is waited for.
    EXPECT_TRUE(dantrel::test::runEventLoopUntil([this] { return stack_.calls.size() == 3; }));
    EXPECT_EQ(stack_.calls.last(), "start");
    stack_.clock().advance(400ms);
    EXPECT_TRUE(send(HotkeyCommand::release));
    EXPECT_EQ(stack_.calls, (QStringList{"toggle", "toggle", "start", "stop"}));
}

TEST_F(CompositorHotkeyStackTest, ATapWhoseReleaseArrivesFirstTogglesAndTheNextTapToo) {
    const auto launched = [](HotkeyCommand command, std::chrono::milliseconds at) {
        return LaunchedHotkeyCommand{command, std::chrono::nanoseconds(at)};
    };
    // The release is launched at 60 ms but received first. Taken alone it would be dropped and the
    // press would stay down as a hold; paired by launch time, the two make a 50 ms tap and one
    // toggle.
    EXPECT_TRUE(source_->receive(launched(HotkeyCommand::release, 60ms)));
    EXPECT_TRUE(source_->receive(launched(HotkeyCommand::press, 10ms)));
    GlobalHotkeyStack::settle();
    EXPECT_EQ(stack_.calls, QStringList{"toggle"});
    EXPECT_TRUE(stack_.recording());

    // The second tap arrives in its natural order, showing that the reordered one left neither a
    // held key nor a waiting release behind.
    stack_.clock().advance(2s);
    EXPECT_TRUE(source_->receive(launched(HotkeyCommand::press, 2000ms)));
    EXPECT_TRUE(source_->receive(launched(HotkeyCommand::release, 2060ms)));
    GlobalHotkeyStack::settle();
    EXPECT_EQ(stack_.calls, (QStringList{"toggle", "toggle"}));
    EXPECT_FALSE(stack_.recording());
}

TEST_F(CompositorHotkeyStackTest, WhileAChordIsCapturedTheCommandsAreRefused) {
    // The capture state is static and outlives this fixture, so it has to be switched off again or
    // later tests would have their commands refused.
    ShortcutCaptureState::setCapturing(true);
    EXPECT_FALSE(send(HotkeyCommand::tap));
    ShortcutCaptureState::setCapturing(false);
    // Still empty after capturing ends: the refused tap was not kept for later.
    EXPECT_TRUE(stack_.calls.isEmpty());
    EXPECT_TRUE(send(HotkeyCommand::tap));
    EXPECT_EQ(stack_.calls, QStringList{"toggle"});
}

} // namespace
} // namespace compositor_command_hotkey_source_tests
} // namespace velmora
