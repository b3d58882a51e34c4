// What AppState publishes of its engine choice: the choice's changes as the
// property signals, and a model's preparation on a dictation's stage.

#include "AppState.h"

namespace velmora {

TranscriptionEngineChoice::Listener AppState::engineChoiceListener() {
    return {
        .enginePreferenceChanged = [this] { Q_EMIT enginePreferenceChanged(); },
        .selectedBackendChanged = [this] { Q_EMIT selectedBackendChanged(); },
        .selectedCloudModelChanged = [this] { Q_EMIT selectedCloudModelChanged(); },
        .loadingModelChanged =
            [this](const std::optional<WhisperModel>& model) { handleModelLoadingChange(model); },
    };
}

void AppState::handleModelLoadingChange(const std::optional<WhisperModel>& model) {
    if (!processingStage_ || transcriptImportProgress_) {
        return;
    }
    setProcessingStage(model ? TranscriptionEngineChoice::preparingModelStage(*model)
                             : transcribingStage);
}

} // namespace velmora
