/*
 * Turns one snapshot of app state into the two readiness verdicts. readiness() calls
 * engineReadiness() and hands its result on to WorkspaceReadiness::evaluate, so both verdicts rest
 * on the same fields. Nothing is cached: each call evaluates the fields as they stand.
 */
#include "DictationReadinessSources.h"

#include "VelmoraCore/Engines/Selection/LocalModelPickerState.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"

namespace velmora {

bool DictationReadinessSources::isLocalBackend(TranscriptionBackend backend) {
    return isOnDevice(backend);
}

// Download progress and damaged files play no part here; they reach the engine verdict through
// engineReadiness().
bool DictationReadinessSources::hasUsableLocalModel() const {
    return !LocalModelPickerState(activeModelId, downloadedModels, false).needsDownload();
}

DictationEngineReadiness DictationReadinessSources::engineReadiness() const {
    return DictationEngineReadiness::evaluate({
        .selectedBackend = selectedBackend,
        .activeModelId = activeModelId,
        .downloadedModels = downloadedModels,
        .downloadProgress = downloadProgress,
        .damagedModelIds = damagedModelIds,
        .hasCloudKey = hasCloudKey,
        .isSignedIn = isSignedIn,
        .recommendedModel = WhisperModelCatalog::recommendedFirstModel(),
    });
}

// The engine is filled in on every call, so evaluate judges a missing model by that verdict and
// not by hasUsableLocalModel. The local flag still chooses between the "on-device" and the plain
// wording.
WorkspaceReadiness DictationReadinessSources::readiness() const {
    return WorkspaceReadiness::evaluate({
        .permissionSummary = permissionSummary,
        .installContext = installContext,
        .selectedBackendIsLocal = isLocalBackend(selectedBackend),
        .selectedBackendRequiresLocalModel = requiresLocalModel(selectedBackend),
        .hasUsableLocalModel = hasUsableLocalModel(),
        .persistenceIssue = persistenceIssue,
        .engine = engineReadiness(),
    });
}

} // namespace velmora
