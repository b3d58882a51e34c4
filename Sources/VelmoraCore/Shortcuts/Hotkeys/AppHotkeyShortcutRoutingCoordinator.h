#pragma once

#include "VelmoraCore/Shortcuts/ShortcutConfiguration.h"
#include "VelmoraCore/Shortcuts/WorkflowShortcutAction.h"
#include "VelmoraCore/Shortcuts/WorkspaceShortcutAction.h"

#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace velmora {

class UserDefaultsStore;

// A snapshot of what the key events are routed to: the recording hotkey,
// the command-mode chord and the lookups of the stored workflow, workspace
// and mode chords (which read the settings on every call, so a chord saved
// in the settings counts from the next key press). Rebuilt whenever the
// settings change; read from the key source's thread and the main thread.
class AppHotkeyShortcutRoutingCoordinator {
public:
    // (key code, normalised modifiers) -> the bound action, if any.
    template <typename Action>
    using Lookup = std::function<std::optional<Action>(quint16 keyCode, quint64 modifiers)>;

    struct CommandMode {
        bool operator==(const CommandMode&) const = default;
    };
    // What a pressed chord is bound to, tried in this order: command mode,
    // workflow, workspace, mode.
    using Match = std::variant<WorkflowShortcutAction, WorkspaceShortcutAction, QUuid, CommandMode>;

    static constexpr quint16 defaultRecordingKeyCode = 49;
    static constexpr quint64 defaultRecordingModifiers = 0x80000;
    static constexpr quint16 defaultCommandModeKeyCode = 8;
    static constexpr quint64 defaultCommandModeModifiers = 0x180000;

    AppHotkeyShortcutRoutingCoordinator(
        ShortcutConfiguration commandModeConfig, ShortcutConfiguration recordingConfig,
        Lookup<WorkflowShortcutAction> matchedWorkflowShortcutAction,
        Lookup<WorkspaceShortcutAction> matchedWorkspaceShortcutAction,
        Lookup<QUuid> matchedModeShortcutID);

    // From the settings: "hotkeyKeyCode" and "hotkeyModifiers" (0, absent
    // or out of range: Space and Option), "commandModeKeyCode" and
    // "commandModeModifiers" (likewise: C and Command+Option), and lookups
    // over "workflowShortcuts", "workspaceShortcuts" and "modeShortcuts".
    static std::shared_ptr<AppHotkeyShortcutRoutingCoordinator>
    makeShortcutRoutingCoordinator(std::shared_ptr<const UserDefaultsStore> defaults);

    const ShortcutConfiguration& commandModeConfig() const { return commandModeConfig_; }
    const ShortcutConfiguration& recordingConfig() const { return recordingConfig_; }

    bool isOnboardingVisible() const { return isOnboardingVisible_.load(); }
    void setOnboardingVisible(bool visible) { isOnboardingVisible_.store(visible); }

    // Keeps the shift, control, option and command bits of an event's
    // flags.
    static quint64 modifiersFromCGFlags(quint64 flags);

    // The shortcut bound to the chord; a shortcut on the recording hotkey's
    // chord wins over the hotkey.
    std::optional<Match> match(quint16 keyCode, quint64 modifiers) const;
    bool isRecordingHotkey(quint16 keyCode, quint64 modifiers) const;
    // While onboarding is shown, every configured chord is swallowed
    // without effect.
    bool shouldConsumeShortcutWhileOnboarding(quint16 keyCode, quint64 modifiers) const;

private:
    const ShortcutConfiguration commandModeConfig_;
    const ShortcutConfiguration recordingConfig_;
    const Lookup<WorkflowShortcutAction> matchedWorkflowShortcutAction_;
    const Lookup<WorkspaceShortcutAction> matchedWorkspaceShortcutAction_;
    const Lookup<QUuid> matchedModeShortcutID_;
    std::atomic<bool> isOnboardingVisible_{false};
};

} // namespace velmora
