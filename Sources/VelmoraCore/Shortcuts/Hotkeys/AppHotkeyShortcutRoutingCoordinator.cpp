#include "AppHotkeyShortcutRoutingCoordinator.h"

#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/ShortcutStoreLookup.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"

#include <limits>

namespace velmora {
namespace {

using ShortcutStoreLookup::normalizedModifiers;

// A stored key code; 0, absent, negative or beyond 16 bits mean the
// default.
quint16 storedKeyCode(const UserDefaultsStore& defaults, QLatin1StringView key,
                      quint16 defaultValue) {
    const qint64 raw = defaults.integer(QString(key));
    if (raw <= 0 || raw > std::numeric_limits<quint16>::max()) {
        return defaultValue;
    }
    return static_cast<quint16>(raw);
}

// Stored modifier flags; 0, absent or negative mean the default.
quint64 storedModifiers(const UserDefaultsStore& defaults, QLatin1StringView key,
                        quint64 defaultValue) {
    const qint64 raw = defaults.integer(QString(key));
    return raw <= 0 ? defaultValue : static_cast<quint64>(raw);
}

template <typename Action, typename Transform>
AppHotkeyShortcutRoutingCoordinator::Lookup<Action>
storedLookup(std::shared_ptr<const UserDefaultsStore> defaults, QLatin1StringView key,
             Transform transform) {
    return [defaults = std::move(defaults), key = QString(key),
            transform](quint16 keyCode, quint64 modifiers) -> std::optional<Action> {
        return ShortcutStoreLookup::firstAction(keyCode, modifiers, *defaults, key, transform);
    };
}

bool sameChord(const ShortcutConfiguration& config, quint16 keyCode, quint64 modifiers) {
    return config.keyCode == keyCode &&
           normalizedModifiers(config.modifiers) == normalizedModifiers(modifiers);
}

} // namespace

AppHotkeyShortcutRoutingCoordinator::AppHotkeyShortcutRoutingCoordinator(
    ShortcutConfiguration commandModeConfig, ShortcutConfiguration recordingConfig,
    Lookup<WorkflowShortcutAction> matchedWorkflowShortcutAction,
    Lookup<WorkspaceShortcutAction> matchedWorkspaceShortcutAction,
    Lookup<QUuid> matchedModeShortcutID)
    : commandModeConfig_(commandModeConfig)
    , recordingConfig_(recordingConfig)
    , matchedWorkflowShortcutAction_(std::move(matchedWorkflowShortcutAction))
    , matchedWorkspaceShortcutAction_(std::move(matchedWorkspaceShortcutAction))
    , matchedModeShortcutID_(std::move(matchedModeShortcutID)) {}

std::shared_ptr<AppHotkeyShortcutRoutingCoordinator>
AppHotkeyShortcutRoutingCoordinator::makeShortcutRoutingCoordinator(
    std::shared_ptr<const UserDefaultsStore> defaults) {
    const ShortcutConfiguration recording{
        storedKeyCode(*defaults, AppPreferencesKeys::hotkeyKeyCode, defaultRecordingKeyCode),
        storedModifiers(*defaults, AppPreferencesKeys::hotkeyModifiers, defaultRecordingModifiers),
    };
    const ShortcutConfiguration commandMode{
        storedKeyCode(*defaults, AppPreferencesKeys::commandModeKeyCode, defaultCommandModeKeyCode),
        storedModifiers(*defaults, AppPreferencesKeys::commandModeModifiers,
                        defaultCommandModeModifiers),
    };
    const auto modeIdentifier = [](const QString& name) {
        return UUIDStringSupport::uuidFromString(name);
    };
    return std::make_shared<AppHotkeyShortcutRoutingCoordinator>(
        commandMode, recording,
        storedLookup<WorkflowShortcutAction>(defaults, AppPreferencesKeys::workflowShortcuts,
                                             &workflowShortcutActionFromRawValue),
        storedLookup<WorkspaceShortcutAction>(defaults, AppPreferencesKeys::workspaceShortcuts,
                                              &workspaceShortcutActionFromRawValue),
        storedLookup<QUuid>(defaults, AppPreferencesKeys::modeShortcuts, modeIdentifier));
}

quint64 AppHotkeyShortcutRoutingCoordinator::modifiersFromCGFlags(quint64 flags) {
    return normalizedModifiers(flags);
}

std::optional<AppHotkeyShortcutRoutingCoordinator::Match>
AppHotkeyShortcutRoutingCoordinator::match(quint16 keyCode, quint64 modifiers) const {
    const quint64 normalized = normalizedModifiers(modifiers);
    if (sameChord(commandModeConfig_, keyCode, normalized)) {
        return CommandMode{};
    }
    if (const auto action = matchedWorkflowShortcutAction_(keyCode, normalized)) {
        return *action;
    }
    if (const auto action = matchedWorkspaceShortcutAction_(keyCode, normalized)) {
        return *action;
    }
    if (const auto mode = matchedModeShortcutID_(keyCode, normalized)) {
        return *mode;
    }
    return std::nullopt;
}

bool AppHotkeyShortcutRoutingCoordinator::isRecordingHotkey(quint16 keyCode,
                                                            quint64 modifiers) const {
    return sameChord(recordingConfig_, keyCode, modifiers);
}

bool AppHotkeyShortcutRoutingCoordinator::shouldConsumeShortcutWhileOnboarding(
    quint16 keyCode, quint64 modifiers) const {
    if (!isOnboardingVisible()) {
        return false;
    }
    return match(keyCode, modifiers).has_value() || isRecordingHotkey(keyCode, modifiers);
}

} // namespace velmora
