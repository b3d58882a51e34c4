#include "UnavailableTranscriptionEngine.h"

namespace velmora {

UnavailableTranscriptionEngine UnavailableTranscriptionEngine::platformSpeech() {
    return UnavailableTranscriptionEngine(TranscriptionError::transcriptionFailed(
        QStringLiteral("Apple Speech requires Linux 26.0 or later.")));
}

QCoro::Task<TranscriptionResult> UnavailableTranscriptionEngine::transcribe(std::filesystem::path,
                                                                            std::optional<QString>,
                                                                            std::stop_token) {
    throw error_;
    co_return TranscriptionResult{};
}

} // namespace velmora
