/*
 * Fills a WorkspaceServices from the shared() instances and the standard desktop environment. The
 * services are held by reference, so the bundle owns none of them and they have to outlive it and
 * every copy of it.
 */
#include "WorkspaceServices.h"

#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Shortcuts/HistoryShortcutStore.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutStore.h"
#include "VelmoraCore/Shortcuts/WorkflowShortcutStore.h"

namespace velmora {

WorkspaceServices WorkspaceServices::shared() {
    return WorkspaceServices{
        .meetingCapture = MeetingLiveCaptureSession::shared(),
        .permissions = PermissionsManager::shared(),
        .historyShortcuts = HistoryShortcutStore::shared(),
        .interfaceShortcuts = InterfaceShortcutStore::shared(),
        .workflowShortcuts = WorkflowShortcutStore::shared(),
        .desktop = DesktopEnvironment::standard(),
    };
}

} // namespace velmora
