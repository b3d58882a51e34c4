#pragma once

#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The main-window workspaces a chord can be bound to in the shortcut
// settings, one action each. Stored by raw value as the member names of the bindings map.
enum class WorkspaceShortcutAction {
    home,
    audioSources,
    meetings,
    history,
    setup,
};

// Every action, in the order the settings list them.
inline constexpr std::array allWorkspaceShortcutActions{
    WorkspaceShortcutAction::home,     WorkspaceShortcutAction::audioSources,
    WorkspaceShortcutAction::meetings, WorkspaceShortcutAction::history,
    WorkspaceShortcutAction::setup,
};

QString toRawValue(WorkspaceShortcutAction action);
// Exact, case-sensitive match of a raw value.
std::optional<WorkspaceShortcutAction> workspaceShortcutActionFromRawValue(const QString& rawValue);

QString title(WorkspaceShortcutAction action);
QString helpText(WorkspaceShortcutAction action);

// The workspace the action opens.
MainWindowTab targetTab(WorkspaceShortcutAction action);

} // namespace velmora
