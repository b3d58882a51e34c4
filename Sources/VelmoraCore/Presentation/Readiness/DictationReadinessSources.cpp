#include "DictationReadinessSources.h"

#include "VelmoraCore/Engines/Selection/LocalModelPickerState.h"

namespace velmora {

bool DictationReadinessSources::isLocalBackend(TranscriptionBackend backend) {
    return isOnDevice(backend);
}

bool DictationReadinessSources::hasUsableLocalModel() const {
    return !LocalModelPickerState(activeModelId, downloadedModels, false).needsDownload();
}

WorkspaceReadiness DictationReadinessSources::readiness() const {
    return WorkspaceReadiness::evaluate({
        .permissionSummary = permissionSummary,
        .installContext = installContext,
        .selectedBackendIsLocal = isLocalBackend(selectedBackend),
        .selectedBackendRequiresLocalModel = requiresLocalModel(selectedBackend),
        .hasUsableLocalModel = hasUsableLocalModel(),
        .persistenceIssue = persistenceIssue,
    });
}

} // namespace velmora
