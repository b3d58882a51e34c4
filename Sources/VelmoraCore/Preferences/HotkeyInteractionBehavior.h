#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// What a press and a release of the recording hotkey mean. Persisted by its
// raw value under "hotkeyInteractionBehavior".
enum class HotkeyInteractionBehavior {
    automatic,
    toggle,
    pushToTalk,
    doubleTap,
};

// Every behaviour, in the order the settings list them.
inline constexpr std::array allHotkeyInteractionBehaviors{
    HotkeyInteractionBehavior::automatic,
    HotkeyInteractionBehavior::toggle,
    HotkeyInteractionBehavior::pushToTalk,
    HotkeyInteractionBehavior::doubleTap,
};

QString toRawValue(HotkeyInteractionBehavior behavior);
std::optional<HotkeyInteractionBehavior>
hotkeyInteractionBehaviorFromRawValue(const QString& rawValue);

// Migrates the older "recordingMode" preference: "push" is push-to-talk,
// "toggle" is toggle, anything else (or nothing) is automatic.
HotkeyInteractionBehavior
hotkeyInteractionBehaviorFromLegacyRecordingMode(const std::optional<QString>& legacyRecordingMode);

QString displayName(HotkeyInteractionBehavior behavior);
QString activationDescription(HotkeyInteractionBehavior behavior);

} // namespace velmora
