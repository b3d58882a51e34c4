#include "AppWorkspaceReadiness.h"

#include "AppState.h"
#include "VelmoraCore/Configuration/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Configuration/Engines/TranscriptionBackend.h"
#include "VelmoraCore/Configuration/Presentation/DictationReadinessSources.h"
#include "VelmoraCore/Services/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Services/Permissions/PermissionsManager.h"
#include "VelmoraCore/Whisper/WhisperModelManager.h"

namespace velmora::AppWorkspaceReadiness {

LocalModelPickerState localModelPicker(const WhisperModelManager& modelManager) {
    return LocalModelPickerState(modelManager.activeModelId(), modelManager.downloadedModels(),
                                 false);
}

WorkspaceReadiness evaluate(const Sources& sources) {
    return DictationReadinessSources{
        .permissionSummary = sources.permissions.summary(),
        .installContext = sources.installContext,
        .selectedBackend = sources.appState.selectedBackend(),
        .activeModelId = sources.modelManager.activeModelId(),
        .downloadedModels = sources.modelManager.downloadedModels(),
        .persistenceIssue = sources.history.persistenceIssueMessage(),
    }
        .readiness();
}

} // namespace velmora::AppWorkspaceReadiness
