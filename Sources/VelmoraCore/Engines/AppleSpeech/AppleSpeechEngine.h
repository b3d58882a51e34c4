#pragma once

#include "VelmoraCore/Engines/TranscriptionEngine.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <optional>
#include <stop_token>

namespace velmora {

// The engine of the backend "Apple Speech": the platform's own on-device
// speech recognizer. Linux has none (AppleSpeechSupport), so every call fails
// with the transcription failure that says so, before the file is read.
class AppleSpeechEngine final : public TranscriptionEngine {
public:
    static constexpr char unavailableMessage[] =
        "The platform speech recognizer is not available on Linux.";

    AppleSpeechEngine() = default;

    using TranscriptionEngine::transcribe;
    QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path audioFile,
                                                std::optional<QString> language,
                                                std::stop_token stopToken) override;
};

} // namespace velmora
