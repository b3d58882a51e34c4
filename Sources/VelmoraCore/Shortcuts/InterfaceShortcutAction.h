#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The application interface actions a chord can be bound to in the shortcut
// settings. Stored by raw value as the member names of the bindings map.
enum class InterfaceShortcutAction {
    openSettings,
    copyLatestTranscription,
    saveEditedHistoryRecord,
};

// Every action, in the order the settings list them.
inline constexpr std::array allInterfaceShortcutActions{
    InterfaceShortcutAction::openSettings,
    InterfaceShortcutAction::copyLatestTranscription,
    InterfaceShortcutAction::saveEditedHistoryRecord,
};

QString toRawValue(InterfaceShortcutAction action);
// Exact, case-sensitive match of a raw value.
std::optional<InterfaceShortcutAction> interfaceShortcutActionFromRawValue(const QString& rawValue);

QString title(InterfaceShortcutAction action);
QString helpText(InterfaceShortcutAction action);

} // namespace velmora
