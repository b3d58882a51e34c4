#pragma once

#include "VelmoraCore/Engines/Selection/LocalModelPickerState.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceReadiness.h"

namespace velmora {

struct AppInstallContext;
class AppState;
class PermissionsManager;
class TranscriptionHistoryManager;
class WhisperModelManager;

// The readiness of the running application, read from the objects that
// publish it. The Dictation home, the tray popover and the popover's height
// all ask here, so they always agree.
namespace AppWorkspaceReadiness {

struct Sources {
    const AppState& appState;
    const WhisperModelManager& modelManager;
    const PermissionsManager& permissions;
    const TranscriptionHistoryManager& history;
    const AppInstallContext& installContext;
};

// The local model picker the readiness is judged by: the active and the
// downloaded Whisper models, without the experimental fast engines.
LocalModelPickerState localModelPicker(const WhisperModelManager& modelManager);

WorkspaceReadiness evaluate(const Sources& sources);

} // namespace AppWorkspaceReadiness

} // namespace velmora
