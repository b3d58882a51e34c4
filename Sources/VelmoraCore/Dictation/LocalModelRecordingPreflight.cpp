/*
 * Decides from the chosen backend and the readiness values passed in whether a recording may
 * start, returning the failure to show or none.
 */
#include "LocalModelRecordingPreflight.h"

#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Presentation/EngineFailureTable.h"

namespace velmora::LocalModelRecordingPreflight {

std::optional<RecordingFailure>
failure(TranscriptionBackend backend, const DictationEngineReadiness& whisper, bool parakeetReady) {
    if (backend == TranscriptionBackend::parakeet && !parakeetReady) {
        return RecordingFailure::from(
            std::make_exception_ptr(TranscriptionError::parakeetModelNotDownloaded()));
    }
    // Backends other than local Whisper pass here, including Parakeet once its model is ready.
    if (backend != TranscriptionBackend::whisperLocal || whisper.canTranscribe()) {
        return std::nullopt;
    }
    // The damaged-model failure has to name a model; without one, the general failure below is
    // returned.
    if (whisper.state == DictationEngineReadiness::State::modelDamaged && whisper.model) {
        return EngineFailureTable::whisperModelNotLoaded(*whisper.model);
    }
    return RecordingFailure::localModelRequired();
}

} // namespace velmora::LocalModelRecordingPreflight
