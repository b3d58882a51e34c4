/*
 * Builds diarization errors by joining the fixed text of a case with an optional message. The
 * public constructor and the factory both end in the private constructor, so what() is formed in
 * one place.
 */
#include "DiarizerError.h"

#include <utility>

namespace kestrune {

DiarizerError::DiarizerError(Case errorCase) : DiarizerError(errorCase, std::string()) {}

// The base is initialized before message_, so message is still whole when the description is
// joined: "no speech" under processingFailed gives "Processing failed: no speech".
DiarizerError::DiarizerError(Case errorCase, std::string message)
    : CaseError(errorCase, description(errorCase) + message), message_(std::move(message)) {}

DiarizerError DiarizerError::processingFailed(std::string message) {
    return DiarizerError(Case::processingFailed, std::move(message));
}

const char* DiarizerError::description(Case errorCase) {
    switch (errorCase) {
    case Case::processingFailed:
        return "Processing failed: ";
    case Case::notInitialized:
        return "Diarization system not initialized. Call initialize() first.";
    case Case::modelDownloadFailed:
        return "Failed to download required models.";
    case Case::modelCompilationFailed:
        return "Failed to compile TorchScript models.";
    case Case::embeddingExtractionFailed:
        return "Failed to extract speaker embedding from audio.";
    case Case::invalidAudioData:
        return "Invalid audio data provided.";
    case Case::memoryAllocationFailed:
        return "Failed to allocate CPU-aligned memory.";
    case Case::invalidArrayBounds:
        return "Array bounds exceeded for zero-copy view.";
    }
    // Empty rather than null, because the constructor appends a std::string to this pointer.
    return "";
}

} // namespace kestrune
