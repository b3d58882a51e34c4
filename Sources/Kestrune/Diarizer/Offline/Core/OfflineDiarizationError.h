#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of OfflineDiarizationError.
enum class OfflineDiarizationErrorCase {
    modelNotLoaded,
    invalidConfiguration,
    invalidBatchSize,
    processingFailed,
    exportFailed,
    noSpeechDetected,
};

// A failure of the offline speaker diarizer; what() is the case's prefix
// followed by the message.
class OfflineDiarizationError : public CaseError<OfflineDiarizationErrorCase> {
public:
    using Case = OfflineDiarizationErrorCase;

    static OfflineDiarizationError modelNotLoaded(std::string message);
    static OfflineDiarizationError invalidConfiguration(std::string message);
    static OfflineDiarizationError invalidBatchSize(std::string message);
    static OfflineDiarizationError processingFailed(std::string message);
    static OfflineDiarizationError exportFailed(std::string message);
    static OfflineDiarizationError noSpeechDetected();

    // The text carried by the case; empty for noSpeechDetected.
    const std::string& message() const noexcept { return message_; }
    // The full description, the same text as what().
    std::string errorDescription() const { return what(); }

private:
    OfflineDiarizationError(Case errorCase, std::string message);

    std::string message_;
};

} // namespace kestrune
