#include "AppleSpeechEngine.h"

#include "VelmoraCore/Engines/TranscriptionError.h"

namespace velmora {

QCoro::Task<TranscriptionResult>
AppleSpeechEngine::transcribe(std::filesystem::path, std::optional<QString>, std::stop_token) {
    // The recognizer is never available here (AppleSpeechSupport), so the
    // failure comes from the task, as any other engine's would.
    throw TranscriptionError::transcriptionFailed(QString::fromUtf8(unavailableMessage));
    co_return TranscriptionResult();
}

} // namespace velmora
