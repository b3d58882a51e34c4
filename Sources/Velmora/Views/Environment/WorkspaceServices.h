#pragma once

#include "Velmora/Services/Desktop/DesktopEnvironment.h"

namespace velmora {

class HistoryShortcutStore;
class InterfaceShortcutStore;
class MeetingLiveCaptureSession;
class PermissionsManager;
class ViewServices;
class WorkflowShortcutStore;

// The services the main window's Transcripts, Meetings and Audio Devices
// workspaces are built over. The program's composition root hands them
// down; every workspace of a window works with the same ones. The library,
// the meeting store and the clock come from `views`, reached when their
// workspace is first shown.
struct WorkspaceServices {
    MeetingLiveCaptureSession& meetingCapture;
    PermissionsManager& permissions;
    HistoryShortcutStore& historyShortcuts;
    InterfaceShortcutStore& interfaceShortcuts;
    WorkflowShortcutStore& workflowShortcuts;
    const ViewServices& views;
    DesktopEnvironment desktop;
};

} // namespace velmora
