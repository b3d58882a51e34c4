#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of DiarizerError.
enum class DiarizerErrorCase {
    // Processing stopped; the error carries the reason.
    processingFailed,
    // The diarizer was used before its models were loaded.
    notInitialized,
    modelDownloadFailed,
    modelCompilationFailed,
    embeddingExtractionFailed,
    invalidAudioData,
    // Aligned memory for a model array could not be obtained.
    memoryAllocationFailed,
    // A view into an array would reach beyond its bounds.
    invalidArrayBounds,
};

// A failure of speaker diarization; what() is the case's description.
class DiarizerError : public CaseError<DiarizerErrorCase> {
public:
    using Case = DiarizerErrorCase;

    // A case without a message; processingFailed takes the factory below.
    explicit DiarizerError(Case errorCase);

    // "Processing failed: " followed by `message`.
    static DiarizerError processingFailed(std::string message);

    // The text carried by processingFailed; empty for the other cases.
    const std::string& message() const noexcept { return message_; }

    // The fixed description of a case without a message ("Processing
    // failed: " for processingFailed, which continues with the message).
    static const char* description(Case errorCase);

private:
    DiarizerError(Case errorCase, std::string message);

    std::string message_;
};

} // namespace kestrune
