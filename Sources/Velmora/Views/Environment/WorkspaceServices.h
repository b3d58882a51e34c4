#pragma once

#include "Velmora/Services/Desktop/DesktopEnvironment.h"

namespace velmora {

class HistoryShortcutStore;
class InterfaceShortcutStore;
class MeetingLiveCaptureSession;
class PermissionsManager;
class WorkflowShortcutStore;

// The services the main window's Transcripts, Meetings and Audio Devices
// workspaces are built over. The program's composition root hands them
// down; every workspace of a window works with the same ones. The library
// and the meeting store are the shared managers, reached when their
// workspace is first shown.
struct WorkspaceServices {
    MeetingLiveCaptureSession& meetingCapture;
    PermissionsManager& permissions;
    HistoryShortcutStore& historyShortcuts;
    InterfaceShortcutStore& interfaceShortcuts;
    WorkflowShortcutStore& workflowShortcuts;
    DesktopEnvironment desktop;

    // The shared managers and this session's desktop, for windows built
    // without the program (previews and tests).
    static WorkspaceServices shared();
};

} // namespace velmora
