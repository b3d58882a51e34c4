#include "AppWorkspaceReadiness.h"

#include "AppState.h"
#include "VelmoraCore/Configuration/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Configuration/Engines/TranscriptionBackend.h"
#include "VelmoraCore/Services/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Services/Permissions/PermissionsManager.h"
#include "VelmoraCore/Whisper/WhisperModelManager.h"

namespace velmora::AppWorkspaceReadiness {

LocalModelPickerState localModelPicker(const WhisperModelManager& modelManager) {
    return LocalModelPickerState(modelManager.activeModelId(), modelManager.downloadedModels(),
                                 false);
}

WorkspaceReadiness evaluate(const Sources& sources) {
    const TranscriptionBackend backend = sources.appState.selectedBackend();
    return WorkspaceReadiness::evaluate({
        .permissionSummary = sources.permissions.summary(),
        .installContext = sources.installContext,
        .selectedBackendIsLocal = isOnDevice(backend),
        .selectedBackendRequiresLocalModel = requiresLocalModel(backend),
        .hasUsableLocalModel = !localModelPicker(sources.modelManager).needsDownload(),
        .persistenceIssue = sources.history.persistenceIssueMessage(),
    });
}

} // namespace velmora::AppWorkspaceReadiness
