#pragma once

#include "VelmoraCore/Engines/Selection/LocalModelPickerState.h"
#include "VelmoraCore/Presentation/Readiness/DictationEngineReadiness.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceReadiness.h"

namespace velmora {

struct AppInstallContext;
class AppState;
class PermissionsManager;
class TranscriptionHistoryManager;
class WhisperModelManager;

// The readiness of the running application, read from the objects that
// publish it. The Dictation home, the tray popover and its height, the
// diagnostics, the Speech Engine section and the dictation's start all ask
// here, so they always agree.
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

// Whether Whisper can transcribe now, by the verdict evaluate gives for it:
// what the dictation's start checks and what the Speech Engine section
// says of the local engine.
DictationEngineReadiness localEngine(const WhisperModelManager& modelManager);

} // namespace AppWorkspaceReadiness

} // namespace velmora
