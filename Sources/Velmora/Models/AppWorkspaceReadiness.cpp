/*
 * Gathers current values from the live model, permission, history and engine objects and hands
 * them to the shared readiness rules, deciding nothing itself. Each call reads afresh and keeps no
 * state, so a result is a snapshot that must be asked for again after a change. One path judges
 * the whole workspace for the selected backend, while the other judges local Whisper alone.
 */
#include "AppWorkspaceReadiness.h"

#include "AppState.h"
#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Presentation/Readiness/DictationReadinessSources.h"

namespace velmora::AppWorkspaceReadiness {

LocalModelPickerState localModelPicker(const WhisperModelManager& modelManager) {
    return LocalModelPickerState(modelManager.activeModelId(), modelManager.downloadedModels(),
                                 false);
}

// The sources are references and must be alive for the call. The temporary holding the readings
// lasts until the verdict has been computed.
WorkspaceReadiness evaluate(const Sources& sources) {
    return DictationReadinessSources{
        .permissionSummary = sources.permissions.summary(),
        .installContext = sources.installContext,
        .selectedBackend = sources.appState.selectedBackend(),
        .activeModelId = sources.modelManager.activeModelId(),
        .downloadedModels = sources.modelManager.downloadedModels(),
        .persistenceIssue = sources.history.persistenceIssueMessage(),
        .downloadProgress = sources.modelManager.downloadProgress(),
        .damagedModelIds = sources.modelManager.damagedModelIds(),
        .hasCloudKey = sources.appState.engineChoice().hasKeyForSelectedBackend(),
        .isSignedIn = sources.appState.engineChoice().isSignedIn(),
    }
        .readiness();
}

// The backend is fixed to local Whisper, so the verdict is about the local engine even while a
// cloud backend is selected. Permissions, cloud keys and sign-in play no part.
DictationEngineReadiness localEngine(const WhisperModelManager& modelManager) {
    return DictationEngineReadiness::evaluate({
        .selectedBackend = TranscriptionBackend::whisperLocal,
        .activeModelId = modelManager.activeModelId(),
        .downloadedModels = modelManager.downloadedModels(),
        .downloadProgress = modelManager.downloadProgress(),
        .damagedModelIds = modelManager.damagedModelIds(),
        .recommendedModel = WhisperModelCatalog::recommendedFirstModel(),
    });
}

} // namespace velmora::AppWorkspaceReadiness
