#include "LocalModelRecordingPreflight.h"

#include "VelmoraCore/Engines/TranscriptionError.h"

namespace velmora::LocalModelRecordingPreflight {

std::optional<RecordingFailure>
failure(TranscriptionBackend backend, const DictationEngineReadiness& whisper, bool parakeetReady) {
    if (backend == TranscriptionBackend::parakeet && !parakeetReady) {
        return RecordingFailure::from(
            std::make_exception_ptr(TranscriptionError::parakeetModelNotDownloaded()));
    }
    if (backend == TranscriptionBackend::whisperLocal && !whisper.canTranscribe()) {
        return RecordingFailure::localModelRequired();
    }
    return std::nullopt;
}

} // namespace velmora::LocalModelRecordingPreflight
