/*
 * Checks how the coordinator turns the recording hotkey and other chords into named desktop
 * shortcuts, and the desktop's signals back into callbacks. A stored key and mask are first
 * resolved to a portal binding, which is registered together with the chords. After that,
 * activations and deactivations arrive by shortcut id, and a recorder notes each callback they
 * cause. Held state and the cancel switch live in the coordinator, so the order of the calls
 * matters.
 */
#include "VelmoraCore/Contracts/Hotkeys/AppStoreHotkeyCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace appStoreHotkeyCoordinatorTests {
namespace {

using Coordinator = AppStoreHotkeyCoordinator;
using Behavior = HotkeyInteractionBehavior;

constexpr quint64 control = 0x40000;
constexpr quint64 option = 0x80000;
constexpr quint64 command = 0x100000;

// Writes down what the coordinator reports: "pressed@<ms>",
// "repeat@<ms>", "released@<ms>", "cancel", "chord:<key>-<modifiers>".
struct Recorder {
    // The callbacks are matched by position: press, release, cancel, chord. They capture this
    // recorder's address, so it is declared before the coordinator and outlives it.
    Coordinator::Callbacks callbacks() {
        return {
            [this](std::uint64_t at, bool isRepeat) {
                calls.append(QStringLiteral("%1@%2").arg(isRepeat ? "repeat" : "pressed").arg(at));
            },
            [this](std::uint64_t at) { calls.append(QStringLiteral("released@%1").arg(at)); },
            [this] { calls.append("cancel"); },
            [this](const GlobalHotkeyChord& chord) {
                calls.append(QStringLiteral("chord:%1-%2").arg(chord.keyCode).arg(chord.modifiers));
            }};
    }
    QStringList calls;
};

// Six chords go in, but only two become chord shortcuts. The recording hotkey's own chord and the
// repeated one are left out, the key without a portal name cannot be bound, and Escape is covered
// by the cancel shortcut. The result lists recording first, then cancel, then the chords in the
// order given.
TEST(AppStoreHotkeyCoordinatorTest, BindsEveryShortcutAtOnceInTheUsersWords) {
    Recorder recorder;
    Coordinator coordinator(recorder.callbacks());
    const GlobalHotkeyChord commandMode{8, command | option, false};
    const auto registration = coordinator.registerHotkeys(
        AppStoreHotkeyTranslation::resolve(2, qint64(control | option), Behavior::automatic)
            .portalBinding(),
        {
            commandMode,                  // Super+Alt+C
            {2, control | option, false}, // the recording hotkey's own chord
            {101, command, false},        // a workflow on Super+F9
            {101, command, false},        // the same chord stored twice
            {10, control, false},         // a key the portal has no name for
            {53, 0, true},                // Escape with any modifiers
        },
        [&](const GlobalHotkeyChord& chord) {
            // An empty description makes the coordinator use its general one, as the Super+F9
            // entry below shows.
            return chord == commandMode ? Coordinator::commandModeShortcutDescription : QString();
        });
    EXPECT_TRUE(registration.refusal.isEmpty());
    EXPECT_EQ(registration.shortcuts,
              (std::vector<GlobalShortcutRequest>{
                  {"dantrel-recording-hotkey-CTRL-ALT-d", "Start and stop dictation", "CTRL+ALT+d"},
                  // No trigger: Escape is not taken from every app.
                  {Coordinator::cancelShortcutId, "Cancel dictation", ""},
                  {Coordinator::chordShortcutId(commandMode), "Command mode", "ALT+LOGO+c"},
                  {Coordinator::chordShortcutId({101, command, false}),
                   Coordinator::chordShortcutDescription, "LOGO+F9"},
              }));
    // The id contains the trigger with each + turned into -, so CTRL+ALT+d ends up as CTRL-ALT-d.
    EXPECT_EQ(coordinator.recordingShortcutId(), "dantrel-recording-hotkey-CTRL-ALT-d");
    EXPECT_TRUE(coordinator.isRegistered());
    // Escape among the chords: a recording runs, so the cancel shortcut cancels.
    EXPECT_TRUE(coordinator.cancels());

    // Another recording hotkey is another shortcut to the desktop.
    EXPECT_NE(Coordinator::recordingShortcutIdOf("LOGO+F9"), coordinator.recordingShortcutId());
}

TEST(AppStoreHotkeyCoordinatorTest, AModifierAloneIsRefusedWithTheReasonAndTheOtherChordsStay) {
    Recorder recorder;
    Coordinator coordinator(recorder.callbacks());
    // Key code 61 is the right Alt key, which cannot serve as a trigger by itself.
    const auto registration = coordinator.registerHotkeys(
        AppStoreHotkeyTranslation::resolve(61, 0, Behavior::automatic).portalBinding(),
        {{101, command, false}});
    EXPECT_EQ(registration.refusal, AppStoreHotkeyTranslation::modifierAloneRefusal);
    // The cancel shortcut is registered even though no Escape chord was passed and the recording
    // hotkey was refused. The size is asserted first because front() and back() need an element.
    ASSERT_EQ(registration.shortcuts.size(), 2u);
    EXPECT_EQ(registration.shortcuts.front().id, Coordinator::cancelShortcutId);
    EXPECT_EQ(registration.shortcuts.back().preferredTrigger, "LOGO+F9");
    EXPECT_TRUE(coordinator.recordingShortcutId().isEmpty());
    // With no recording shortcut registered, the id formed from an empty trigger must not pass for
    // one.
    coordinator.activated(Coordinator::recordingShortcutIdOf(QString()), 1);
    EXPECT_TRUE(recorder.calls.isEmpty());
}

TEST(AppStoreHotkeyCoordinatorTest, TurnsTheDesktopsSignalsIntoPressesReleasesAndShortcuts) {
    Recorder recorder;
    Coordinator coordinator(recorder.callbacks());
    const GlobalHotkeyChord workflow{101, command, false};
    coordinator.registerHotkeys(
        AppStoreHotkeyTranslation::resolve(2, qint64(control | option), Behavior::toggle)
            .portalBinding(),
        {workflow});
    // Kept as a copy, so the same id can still be sent after unregistering.
    const QString recording = coordinator.recordingShortcutId();
    const GlobalHotkeyChord escape{53, 0, true};

    coordinator.deactivated(recording, 5); // a release without a press
    coordinator.activated(recording, 10);
    // A second activation without a release in between is reported as a repeat, not as a new
    // press.
    coordinator.activated(recording, 40); // the desktop repeats while held
    coordinator.deactivated(recording, 300);
    coordinator.activated(Coordinator::chordShortcutId(workflow), 400);
    // A chord reports only its activation; its release causes no callback.
    coordinator.deactivated(Coordinator::chordShortcutId(workflow), 450);
    // Nothing records: "Cancel dictation" is dropped.
    coordinator.activated(Coordinator::cancelShortcutId, 500);
    // Escape in the list switches cancelling on, and the next list without it switches it off. Of
    // the cancel activations at 500, 550 and 580, only the middle one gets through.
    coordinator.watchCancelKeyIn({workflow, escape});
    coordinator.activated(Coordinator::cancelShortcutId, 550);
    coordinator.watchCancelKeyIn({workflow});
    coordinator.activated(Coordinator::cancelShortcutId, 580);
    coordinator.activated("another-programs-shortcut", 600);
    EXPECT_EQ(recorder.calls, (QStringList{"pressed@10", "repeat@40", "released@300",
                                           "chord:101-1048576", "cancel"}));

    // After unregistering nothing counts.
    recorder.calls.clear();
    coordinator.activated(recording, 700);
    // Unregistering while the key is held clears the held state without reporting a release, and
    // the late release at 800 is dropped as well.
    coordinator.unregister();
    EXPECT_FALSE(coordinator.isHotkeyDown());
    // Watching for Escape does not revive the cancel shortcut once nothing is registered.
    coordinator.watchCancelKeyIn({escape});
    coordinator.deactivated(recording, 800);
    coordinator.activated(recording, 900);
    coordinator.activated(Coordinator::chordShortcutId(workflow), 950);
    coordinator.activated(Coordinator::cancelShortcutId, 960);
    EXPECT_EQ(recorder.calls, QStringList{"pressed@700"});
}

} // namespace
} // namespace appStoreHotkeyCoordinatorTests
} // namespace velmora
