/*
 * Drives the coordinator for a hotkey that is a single modifier key, using hand-fed monitor events
 * and a manual clock. A translation goes into start, which installs the monitors, and the tests
 * then call the first monitor's handlers as the system would. The coordinator answers through five
 * callbacks, which the fixture writes into one ordered list of names. Time moves only when a test
 * advances the clock, so whether a press is a tap or a hold depends on the scripted times alone.
 */
#include "Support/ManualClock.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreModifierHotkeyCoordinator.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace velmora {
namespace appStoreModifierHotkeyCoordinatorTests {
namespace {

using namespace std::chrono_literals;
using Behavior = HotkeyInteractionBehavior;
using Coordinator = AppStoreModifierHotkeyCoordinator;

constexpr quint16 rightAlt = 61;
// The generic modifier bit together with the right key's own device bit, as the flags look while
// right Alt is held.
constexpr quint64 optionWithRightAlt = 0x80000 | 0x40;

// Monitors the test drives by hand: each installed one keeps its handlers
// until its token goes.
struct ScriptedMonitors {
    // The removal flag is shared between this entry and the token's deleter, so it can still be
    // read after the token is gone.
    struct Installed {
        Coordinator::MonitorHandlers handlers;
        std::shared_ptr<bool> removed = std::make_shared<bool>(false);
    };

    // The returned function keeps a pointer to this object, so the object must stay in place while
    // monitors can be added. The deleter copies the shared flag and not a reference into the
    // vector, because a second push_back may move the entries.
    Coordinator::AddMonitor add() {
        return [this](Coordinator::MonitorHandlers handlers) {
            installed.push_back({std::move(handlers)});
            const std::shared_ptr<bool> removed = installed.back().removed;
            return Coordinator::MonitorToken(removed.get(), [removed](void*) { *removed = true; });
        };
    }
    // Entries stay in the list after removal, so the list's size tells how many were ever
    // installed and this count how many are still live.
    int active() const {
        int count = 0;
        for (const Installed& monitor : installed) {
            count += *monitor.removed ? 0 : 1;
        }
        return count;
    }
    // The global monitor, the first one installed, sees the key.
    const Coordinator::MonitorHandlers& global() const { return installed.front().handlers; }

    std::vector<Installed> installed;
};

// Wires the coordinator to the scripted monitors and the manual clock. The callbacks are passed by
// position: pressed, released, holdActivated, holdReleased, holdCancelled.
struct Fixture {
    explicit Fixture(bool trusted = true)
        : coordinator(monitors.add(), monitors.add(), ScheduledHandle::delayedMainActorTask(clock),
                      [trusted] { return trusted; },
                      {[this] { calls.append("pressed"); }, [this] { calls.append("released"); },
                       [this] { calls.append("holdActivated"); },
                       [this] { calls.append("holdReleased"); },
                       [this] {
                           calls.append("holdCancelled");
                       }}) {}

    // The coordinator comes last because its constructor uses the members above. It is also
    // destroyed first, while the objects its callbacks and timers refer to still exist.
    dantrel::test::ManualClock clock;
    ScriptedMonitors monitors;
    QStringList calls;
    Coordinator coordinator;
};

// For automatic, a release after 50 ms is a tap and one after 400 ms ends a hold. No call at all
// is expected when a regular key comes at 40 ms, so the press can't be reported at key down; it
// has to wait until it proves to be a tap.
TEST(AppStoreModifierHotkeyCoordinatorTest, ReportsTapsHoldsAndCancelledHoldsOfTheModifierAlone) {
    struct Event {
        enum class Kind { down, up, regularKey } kind;
        // Counted from the start of the case, not from the previous event.
        std::chrono::milliseconds at;
    };
    using Kind = Event::Kind;
    const struct {
        const char* name;
        Behavior behavior;
        std::vector<Event> events;
        QStringList calls;
    } cases[] = {
        {"a tap is a press and a release",
         Behavior::automatic,
         {{Kind::down, 0ms}, {Kind::up, 50ms}},
         {"pressed", "released"}},
        {"a hold past the delay activates and its release ends it",
         Behavior::automatic,
         {{Kind::down, 0ms}, {Kind::up, 400ms}},
         {"holdActivated", "holdReleased"}},
        {"a regular key during the hold cancels it",
         Behavior::pushToTalk,
         {{Kind::down, 0ms}, {Kind::regularKey, 200ms}, {Kind::up, 300ms}},
         {"holdActivated", "holdCancelled"}},
        {"a regular key before the delay makes it no hotkey press",
         Behavior::automatic,
         {{Kind::down, 0ms}, {Kind::regularKey, 40ms}, {Kind::up, 300ms}},
         {}},
        {"toggle never holds",
         Behavior::toggle,
         {{Kind::down, 0ms}, {Kind::up, 400ms}},
         {"pressed", "released"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Fixture fixture;
        ASSERT_TRUE(fixture.coordinator.start(
            AppStoreHotkeyTranslation::resolve(rightAlt, 0, testCase.behavior)));
        EXPECT_EQ(fixture.coordinator.keyCode(), rightAlt);
        // The stored modifiers passed above are 0, so the required bit must come from the key
        // code.
        EXPECT_EQ(fixture.coordinator.requiredModifier(), AppStoreHotkeyTranslation::nsOptionBit);
        std::chrono::milliseconds now = 0ms;
        for (const Event& event : testCase.events) {
            // The clock moves before the event is delivered, so timers due by then fire first.
            // With a release at 400 ms the hold activates during this step and the release then
            // ends it.
            fixture.clock.advance(event.at - now);
            now = event.at;
            const auto& monitor = fixture.monitors.global();
            switch (event.kind) {
            case Kind::down:
                monitor.flagsChanged({rightAlt, optionWithRightAlt, false});
                break;
            case Kind::up:
                monitor.flagsChanged({rightAlt, 0, false});
                break;
            case Kind::regularKey:
                // The flags still show right Alt held, as they would when another key is pressed
                // on top of it.
                monitor.keyDown({2, optionWithRightAlt, false});
                break;
            }
        }
        // Leaves time for a timer that was not cancelled to add an unwanted call before the list
        // is compared.
        fixture.clock.advance(1s);
        EXPECT_EQ(fixture.calls, testCase.calls);
    }
}

TEST(AppStoreModifierHotkeyCoordinatorTest,
     WatchesOnlyATrustedModifierAloneAndStopRemovesTheWatch) {
    Fixture untrusted(false);
    // Without trust start must refuse before it installs anything, even for a hotkey it could
    // otherwise watch.
    EXPECT_FALSE(untrusted.coordinator.start(
        AppStoreHotkeyTranslation::resolve(rightAlt, 0, Behavior::automatic)));
    EXPECT_TRUE(untrusted.monitors.installed.empty());

    Fixture fixture;
    // A chord and an unsupported modifier are refused too, and the same coordinator must still be
    // able to start afterwards.
    EXPECT_FALSE(fixture.coordinator.start(
        AppStoreHotkeyTranslation::resolve(2, 0x40000, Behavior::automatic)));
    EXPECT_FALSE(
        fixture.coordinator.start(AppStoreHotkeyTranslation::resolve(63, 0, Behavior::automatic)));
    EXPECT_TRUE(fixture.monitors.installed.empty());

    ASSERT_TRUE(fixture.coordinator.start(
        AppStoreHotkeyTranslation::resolve(rightAlt, 0, Behavior::automatic)));
    EXPECT_EQ(fixture.monitors.active(), 2);
    // Leaves a press pending, so stop has a running hold timer to drop. The later advance of one
    // second shows that neither a hold nor a release is reported after stop.
    fixture.monitors.global().flagsChanged({rightAlt, optionWithRightAlt, false});
    fixture.coordinator.stop();
    EXPECT_EQ(fixture.monitors.active(), 0);
    EXPECT_FALSE(fixture.coordinator.isMonitoring());
    fixture.clock.advance(1s);
    EXPECT_TRUE(fixture.calls.isEmpty());
}

} // namespace
} // namespace appStoreModifierHotkeyCoordinatorTests
} // namespace velmora
