#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The Library list and search actions a chord can be bound to in the shortcut
// settings. Stored by raw value as the member names of the bindings map.
enum class HistoryShortcutAction {
    focusSearch,
    copySelected,
    deleteSelected,
};

// Every action, in the order the settings list them.
inline constexpr std::array allHistoryShortcutActions{
    HistoryShortcutAction::focusSearch,
    HistoryShortcutAction::copySelected,
    HistoryShortcutAction::deleteSelected,
};

QString toRawValue(HistoryShortcutAction action);
// Exact, case-sensitive match of a raw value.
std::optional<HistoryShortcutAction> historyShortcutActionFromRawValue(const QString& rawValue);

QString title(HistoryShortcutAction action);
QString helpText(HistoryShortcutAction action);

} // namespace velmora
