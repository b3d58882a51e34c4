#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The meeting capture and file import actions a chord can be bound to in the shortcut
// settings. Stored by raw value as the member names of the bindings map.
enum class WorkflowShortcutAction {
    toggleMeetingCapture,
    importTranscriptionFile,
};

// Every action, in the order the settings list them.
inline constexpr std::array allWorkflowShortcutActions{
    WorkflowShortcutAction::toggleMeetingCapture,
    WorkflowShortcutAction::importTranscriptionFile,
};

QString toRawValue(WorkflowShortcutAction action);
// Exact, case-sensitive match of a raw value.
std::optional<WorkflowShortcutAction> workflowShortcutActionFromRawValue(const QString& rawValue);

QString title(WorkflowShortcutAction action);
QString helpText(WorkflowShortcutAction action);

} // namespace velmora
