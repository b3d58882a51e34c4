#pragma once

#include "VelmoraCore/Transcription/TranscriptionEngine.h"
#include "VelmoraCore/Transcription/TranscriptionError.h"

namespace velmora {

// The engine of a backend this computer cannot run: every transcription
// fails with the given error.
class UnavailableTranscriptionEngine final : public TranscriptionEngine {
public:
    explicit UnavailableTranscriptionEngine(TranscriptionError error) : error_(std::move(error)) {}

    // The platform speech recognizer: Linux has none.
    static UnavailableTranscriptionEngine platformSpeech();

    using TranscriptionEngine::transcribe;
    QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path audioFile,
                                                std::optional<QString> language,
                                                std::stop_token stopToken) override;

private:
    TranscriptionError error_;
};

} // namespace velmora
