#pragma once

#include "VelmoraCore/Shortcuts/HistoryShortcutAction.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutAction.h"
#include "VelmoraCore/Shortcuts/WorkflowShortcutAction.h"
#include "VelmoraCore/Shortcuts/WorkspaceShortcutAction.h"

#include <QUuid>

#include <variant>

namespace velmora {

// The recording hotkey's field.
struct GlobalHotkeyCaptureTarget {
    bool operator==(const GlobalHotkeyCaptureTarget&) const = default;
};

// The command-mode chord's field.
struct CommandModeCaptureTarget {
    bool operator==(const CommandModeCaptureTarget&) const = default;
};

// The shortcut field being recorded on the shortcuts page: an action of one
// of the four in-app stores, a mode (by identifier), the recording hotkey or
// the command-mode chord. Equal when the same kind with the same action or
// mode.
using ShortcutCaptureTarget =
    std::variant<WorkflowShortcutAction, InterfaceShortcutAction, WorkspaceShortcutAction,
                 HistoryShortcutAction, QUuid, GlobalHotkeyCaptureTarget, CommandModeCaptureTarget>;

} // namespace velmora
