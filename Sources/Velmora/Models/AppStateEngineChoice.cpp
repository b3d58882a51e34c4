// What AppState publishes of its engine choice: the choice's changes as the
// property signals, and a model's preparation on a dictation's stage.

#include "AppStateParts.h"

namespace velmora {

TranscriptionEngineChoice::Listener AppState::Parts::engineChoiceListener() {
    AppState* const state = &owner_;
    return {
        .enginePreferenceChanged = [state] { Q_EMIT state->enginePreferenceChanged(); },
        .selectedBackendChanged = [state] { Q_EMIT state->selectedBackendChanged(); },
        .selectedCloudModelChanged = [state] { Q_EMIT state->selectedCloudModelChanged(); },
        .loadingModelChanged =
            [this](const std::optional<WhisperModel>& model) { handleModelLoadingChange(model); },
    };
}

void AppState::Parts::handleModelLoadingChange(const std::optional<WhisperModel>& model) {
    if (!owner_.processingStage_ || owner_.transcriptImportProgress_) {
        return;
    }
    owner_.setProcessingStage(model ? TranscriptionEngineChoice::preparingModelStage(*model)
                                    : transcribingStage);
}

} // namespace velmora
