/*
 * Checks the coordinator that records a new shortcut from keyboard events. Calling update with
 * true arms it and installs four monitors; a capture, an Escape or an update with false removes
 * them again. Events come in through the fake monitors, and an empty return means the event was
 * swallowed while a returned event passes on. A chord is recorded at key down, a modifier alone
 * only at its release. The fixture collects the reported captures and cancels, and its callbacks
 * also check that the monitors are already gone by then.
 */
#include "Support/FakeCaptureMonitors.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureMonitorCoordinator.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {
namespace {
namespace shortcutCaptureMonitorCoordinatorTests {

using Coordinator = ShortcutCaptureMonitorCoordinator;
using Mask = Coordinator::EventMask;

constexpr quint64 shift = 0x20000;
constexpr quint64 control = 0x40000;
constexpr quint64 option = 0x80000;
constexpr quint64 command = 0x100000;
// Not one of the four recorded modifiers; it is mixed into the flags to show that it is ignored.
constexpr quint64 capsLock = 0x10000;

using FakeMonitors = dantrel::test::FakeCaptureMonitors;

// What the capture callback receives, kept as one value so that code, modifier bits and display
// text are compared together.
struct Capture {
    int keyCode;
    quint64 modifiers;
    QString display;

    bool operator==(const Capture&) const = default;
};

class ShortcutCaptureMonitorCoordinatorTest : public testing::Test {
protected:
    // Arms with the fixture's own callbacks. Capturing or cancelling ends the recording, so tests
    // that want another one call this again.
    void arm() {
        coordinator->update(
            true,
            [this](int keyCode, quint64 modifiers, const QString& display) {
                // Told only once the coordinator is idle and unhooked.
                EXPECT_FALSE(coordinator->isRecording());
                EXPECT_TRUE(monitors.installed.empty());
                captures.push_back({keyCode, modifiers, display});
            },
            [this] {
                EXPECT_TRUE(monitors.installed.empty());
                ++cancels;
            });
    }

    // Declared before the coordinator and so destroyed after it, because the coordinator removes
    // its monitors through these operations when it goes.
    FakeMonitors monitors;
    std::unique_ptr<Coordinator> coordinator = std::make_unique<Coordinator>(monitors.operations());
    std::vector<Capture> captures;
    int cancels = 0;
};

// Both directions can be repeated without effect: arming twice adds four monitors and not eight,
// and disarming twice removes each once.
TEST_F(ShortcutCaptureMonitorCoordinatorTest,
       InstallsFourMonitorsInOrderOnceAndRemovesThemInOrder) {
    arm();
    arm();
    EXPECT_EQ(monitors.log, (QStringList{"add global keyDown", "add local keyDown",
                                         "add global flags", "add local flags"}));
    EXPECT_EQ(coordinator->installedMonitorCount(), 4);

    coordinator->update(false, {}, {});
    coordinator->update(false, {}, {});
    // Skips the four add entries, leaving the removals, which must follow the order of
    // installation.
    EXPECT_EQ(monitors.log.mid(4), (QStringList{"remove 1", "remove 2", "remove 3", "remove 4"}));
    EXPECT_EQ(coordinator->installedMonitorCount(), 0);
}

// With the global monitors refused, the two local ones are kept and do the work alone. A refusal
// must not be remembered, so the next arm asks for the global ones again.
TEST_F(ShortcutCaptureMonitorCoordinatorTest, AMonitorThatCannotBeInstalledIsTriedAgainNextTime) {
    monitors.refuseGlobal = true;
    arm();
    EXPECT_EQ(coordinator->installedMonitorCount(), 2);
    // The local monitors still record.
    EXPECT_EQ(monitors.keyDown(2, control), std::nullopt);
    ASSERT_EQ(captures.size(), 1u);

    monitors.refuseGlobal = false;
    // The capture above has already taken the local monitors down, so this call installs the full
    // set from nothing.
    arm();
    EXPECT_EQ(coordinator->installedMonitorCount(), 4);
}

TEST_F(ShortcutCaptureMonitorCoordinatorTest, DestroyingTheCoordinatorRemovesItsMonitors) {
    arm();
    coordinator.reset();
    EXPECT_TRUE(monitors.installed.empty());
}

// Escape cancels even with command held, so it can't be recorded as a chord. Other keys need at
// least one of the four modifiers. In the row with extra bits, 0x40000 | 0x80000 | 0x10000 | 0x41
// is cut down to 0xC0000 and shown as ⌃⌥ D. Key 122 has no name, so the text falls back to its
// number.
TEST_F(ShortcutCaptureMonitorCoordinatorTest, KeyDownCases) {
    struct Case {
        const char* name;
        quint16 keyCode;
        quint64 flags;
        std::optional<Capture> capture;
        bool cancels;
    };
    const std::array cases{
        Case{"escape with command held cancels", 53, command, std::nullopt, true},
        Case{"plain escape cancels", 53, 0, std::nullopt, true},
        Case{"shift with a letter", 0, shift, Capture{0, shift, "⇧ A"}, false},
        Case{"option with space", 49, option, Capture{49, option, "⌥ Space"}, false},
        Case{"command with F1 has no name", 122, command, Capture{122, command, "⌘ Key122"}, false},
        Case{"only the four modifier bits are kept", 2, control | option | capsLock | 0x41,
             Capture{2, control | option, "⌃⌥ D"}, false},
        Case{"all four modifiers in fixed order", 40, command | shift | option | control,
             Capture{40, 0x1E0000, "⌃⌥⇧⌘ K"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        captures.clear();
        cancels = 0;
        // Each case ends the recording, so the coordinator has to be armed again for the next one.
        arm();
        EXPECT_EQ(monitors.keyDown(c.keyCode, c.flags), std::nullopt);
        EXPECT_FALSE(coordinator->isRecording());
        EXPECT_EQ(captures.size(), c.capture ? 1u : 0u);
        // The size check above doesn't stop the test, so this guard keeps front() from being
        // called on an empty list.
        if (c.capture && !captures.empty()) {
            EXPECT_EQ(captures.front(), *c.capture);
        }
        EXPECT_EQ(cancels, c.cancels ? 1 : 0);
    }
}

// A key without modifiers can't be a shortcut, but it must not reach the application either while
// the user is recording. Caps Lock doesn't count as a modifier, so Space with it is treated like a
// plain key.
TEST_F(ShortcutCaptureMonitorCoordinatorTest, KeysWithoutModifiersAreSwallowedAndKeepItArmed) {
    arm();
    EXPECT_EQ(monitors.keyDown(0, 0), std::nullopt);
    EXPECT_EQ(monitors.keyDown(49, capsLock), std::nullopt);
    EXPECT_TRUE(coordinator->isRecording());
    EXPECT_TRUE(captures.empty());
    EXPECT_EQ(coordinator->installedMonitorCount(), 4);
}

// The handlers are called directly because an idle coordinator has no monitors installed. Events
// that would otherwise be recorded or tracked must come back unchanged.
TEST_F(ShortcutCaptureMonitorCoordinatorTest, IdleCoordinatorLetsEveryEventThrough) {
    const HotkeyKeyEvent press{2, control, false};
    EXPECT_EQ(coordinator->handleKeyDown(press), press);
    const HotkeyKeyEvent modifier{54, command, false};
    EXPECT_EQ(coordinator->handleFlagsChanged(modifier), modifier);
    EXPECT_TRUE(captures.empty());
}

TEST_F(ShortcutCaptureMonitorCoordinatorTest, FourModifiersInAnyOrderGiveOneText) {
    std::array<std::pair<quint16, quint64>, 4> keys{
        {{59, control}, {58, option}, {56, shift}, {55, command}}};
    // next_permutation stops after the last ordering, so starting from the sorted one is what
    // makes the loop visit all 24.
    std::sort(keys.begin(), keys.end());
    do {
        captures.clear();
        arm();
        quint64 held = 0;
        for (const auto& [keyCode, flag] : keys) {
            // Flags events carry everything held so far. In the first ordering, 55, 56, 58, 59,
            // the value grows from 0x100000 over 0x120000 and 0x1A0000 to 0x1E0000.
            held |= flag;
            EXPECT_EQ(monitors.flagsChanged(keyCode, held), std::nullopt);
        }
        monitors.keyDown(40, held);
        // Exactly one capture shows that pressing the modifiers recorded nothing by itself and
        // that the text doesn't depend on the order of pressing.
        ASSERT_EQ(captures.size(), 1u);
        EXPECT_EQ(captures.front(), (Capture{40, 0x1E0000, "⌃⌥⇧⌘ K"}));
    } while (std::next_permutation(keys.begin(), keys.end()));
}

// A modifier is recorded alone when it was the last one pressed and its own bit is gone at its
// release. With left option held, pressing and releasing 54 gives just command, without option.
// With both shifts, the second event of key 56 still carries the shift bit held by key 60, so it
// doesn't look like a release, and the final event of key 60 records nothing either.
TEST_F(ShortcutCaptureMonitorCoordinatorTest, StandaloneModifierSequences) {
    struct Step {
        quint16 keyCode;
        quint64 flags;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // Pressed between the modifier changes: a regular key.
        std::optional<Step> keyDownAfterFirst;
        std::optional<Capture> capture;
    };
    const std::vector<Case> cases{
        {"right command alone",
         {{54, command}, {54, 0}},
         {},
         Capture{54, command, "Right Command"}},
        {"right control alone",
         {{62, control}, {62, 0}},
         {},
         Capture{62, control, "Right Control"}},
        {"left option, right command down and up",
         {{58, option}, {54, option | command}, {54, option}},
         {},
         Capture{54, command, "Right Command"}},
        {"both shifts: the left release still finds shift set",
         {{56, shift}, {60, shift}, {56, shift}, {60, 0}},
         {},
         std::nullopt},
        {"left option then A records the chord; the release reports nothing",
         {{58, option}, {58, 0}},
         Step{0, option},
         Capture{0, option, "⌥ A"}},
        {"a release without its press", {{54, 0}}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        captures.clear();
        // A case that captures nothing leaves the coordinator armed, so this call also has to
        // clear whatever modifier that case left pending.
        arm();
        for (std::size_t index = 0; index < c.steps.size(); ++index) {
            monitors.flagsChanged(c.steps[index].keyCode, c.steps[index].flags);
            // The regular key completes the chord and ends the recording, so the remaining release
            // step must add no second capture.
            if (index == 0 && c.keyDownAfterFirst) {
                monitors.keyDown(c.keyDownAfterFirst->keyCode, c.keyDownAfterFirst->flags);
            }
        }
        ASSERT_EQ(captures.size(), c.capture ? 1u : 0u);
        if (c.capture) {
            EXPECT_EQ(captures.front(), *c.capture);
        } else {
            // A sequence without a result must keep waiting for input, not end the recording
            // silently.
            EXPECT_TRUE(coordinator->isRecording());
        }
    }
}

// Keys 57 and 63 can't be recorded alone, so their events are handed back unchanged, unlike the
// other modifier keys, which are swallowed while armed.
TEST_F(ShortcutCaptureMonitorCoordinatorTest, CapsLockAndFunctionKeyPassWhileArmed) {
    arm();
    for (const quint16 keyCode : {quint16{57}, quint16{63}}) {
        const HotkeyKeyEvent event{keyCode, capsLock, false};
        EXPECT_EQ(monitors.flagsChanged(keyCode, capsLock), event);
    }
    EXPECT_TRUE(coordinator->isRecording());
}

// Global monitors feed the same logic as the local ones: the press of key 61 is remembered and the
// release with empty flags records it.
TEST_F(ShortcutCaptureMonitorCoordinatorTest, GlobalMonitorsRecordToo) {
    arm();
    monitors.global(Mask::flagsChanged, {61, option, false});
    monitors.global(Mask::flagsChanged, {61, 0, false});
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures.front(), (Capture{61, option, "Right Option"}));
}

TEST_F(ShortcutCaptureMonitorCoordinatorTest,
       ReArmingDropsThePendingModifierAndRoutesToNewCallbacks) {
    arm();
    monitors.flagsChanged(54, command);
    int otherCaptures = 0;
    // Arming while armed replaces the callbacks and forgets key 54, which is still held. Its
    // release then counts as one without a press and is reported to neither callback.
    coordinator->update(true, [&](int, quint64, const QString&) { ++otherCaptures; }, {});
    monitors.flagsChanged(54, 0);
    EXPECT_EQ(otherCaptures, 0);
    EXPECT_TRUE(coordinator->isRecording());
    // The recording is still usable after the dropped modifier, and the chord goes to the new
    // callback only.
    monitors.keyDown(8, command);
    EXPECT_EQ(otherCaptures, 1);
    EXPECT_TRUE(captures.empty());
}

// The capture callback runs after the coordinator has gone idle, so arming from inside it must
// last and not be undone when the callback returns. The lambda calls itself through the
// std::function by reference, which works because that variable outlives both key presses.
TEST_F(ShortcutCaptureMonitorCoordinatorTest, ACallbackMayArmAgainAtOnce) {
    int count = 0;
    std::function<void()> rearm = [&] {
        coordinator->update(true,
                            [&](int, quint64, const QString&) {
                                ++count;
                                rearm();
                            },
                            {});
    };
    rearm();
    monitors.keyDown(2, control);
    EXPECT_TRUE(coordinator->isRecording());
    // Still four, so the nested arm neither lost monitors nor added a second set.
    EXPECT_EQ(coordinator->installedMonitorCount(), 4);
    // A second capture proves that the nested arm installed a working callback, which raises the
    // count from 1 to 2.
    monitors.keyDown(3, control);
    EXPECT_EQ(count, 2);
}

// Names depend on the key code alone, and the codes don't follow the order of letters or digits,
// so the table is spelled out in full.
TEST(ShortcutCaptureMonitorCoordinatorNamesTest, KeyNames) {
    const std::vector<std::pair<quint16, QString>> expected{
        {0, "A"},       {1, "S"},       {2, "D"},    {3, "F"},   {4, "H"},      {5, "G"},
        {6, "Z"},       {7, "X"},       {8, "C"},    {9, "V"},   {11, "B"},     {12, "Q"},
        {13, "W"},      {14, "E"},      {15, "R"},   {16, "Y"},  {17, "T"},     {31, "O"},
        {32, "U"},      {34, "I"},      {35, "P"},   {37, "L"},  {38, "J"},     {40, "K"},
        {45, "N"},      {46, "M"},      {18, "1"},   {19, "2"},  {20, "3"},     {21, "4"},
        {23, "5"},      {22, "6"},      {26, "7"},   {28, "8"},  {25, "9"},     {29, "0"},
        {24, "="},      {27, "-"},      {30, "]"},   {33, "["},  {39, "'"},     {41, ";"},
        {42, "\\"},     {43, ","},      {44, "/"},   {47, "."},  {49, "Space"}, {51, "Delete"},
        {53, "Escape"}, {36, "Return"}, {48, "Tab"}, {123, "←"}, {124, "→"},    {125, "↓"},
        {126, "↑"},
    };
    // Guards the table itself: a row dropped by mistake would otherwise just shrink the test.
    ASSERT_EQ(expected.size(), 55u);
    for (const auto& [keyCode, name] : expected) {
        EXPECT_EQ(Coordinator::keyName(keyCode), name) << keyCode;
    }
    // Codes without a name must still give a readable text made of the number, such as Key10 for
    // 10.
    for (const quint16 unnamed :
         {quint16{10}, quint16{50}, quint16{52}, quint16{65}, quint16{122}}) {
        EXPECT_EQ(Coordinator::keyName(unnamed), QStringLiteral("Key") + QString::number(unnamed));
    }
}

TEST(ShortcutCaptureMonitorCoordinatorNamesTest,
     StandaloneModifiersAreFiftyFourToSixtyTwoButCapsLock) {
    using Standalone = Coordinator::StandaloneModifier;
    // Includes 53 and 63, just outside the range, and 57, the gap inside it. Left and right keys
    // share a modifier bit and differ only in their names, so the key code has to tell the sides
    // apart.
    const std::map<quint16, std::optional<Standalone>> expected{
        {53, std::nullopt},
        {54, Standalone{command, "Right Command"}},
        {55, Standalone{command, "Left Command"}},
        {56, Standalone{shift, "Left Shift"}},
        {57, std::nullopt},
        {58, Standalone{option, "Left Option"}},
        {59, Standalone{control, "Left Control"}},
        {60, Standalone{shift, "Right Shift"}},
        {61, Standalone{option, "Right Option"}},
        {62, Standalone{control, "Right Control"}},
        {63, std::nullopt},
    };
    for (const auto& [keyCode, standalone] : expected) {
        EXPECT_EQ(Coordinator::standaloneModifier(keyCode), standalone) << keyCode;
    }
    // Caps Lock leaves no symbol, and shift comes before command although command is written first
    // here.
    EXPECT_EQ(Coordinator::modifierString(command | shift | capsLock), QStringLiteral("⇧⌘"));
    // QString compares null and empty strings as equal, so either result passes.
    EXPECT_EQ(Coordinator::modifierString(0), QString());
}

} // namespace shortcutCaptureMonitorCoordinatorTests
} // namespace
} // namespace velmora
