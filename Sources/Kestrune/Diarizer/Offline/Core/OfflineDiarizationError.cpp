/*
 * Each factory pairs a case with its message and goes through the one private constructor, which
 * gives the base class the prefixed text and keeps the bare message beside it.
 */
#include "OfflineDiarizationError.h"

#include <utility>

namespace kestrune {
namespace {

std::string description(OfflineDiarizationError::Case errorCase, const std::string& message) {
    using Case = OfflineDiarizationError::Case;
    switch (errorCase) {
    case Case::modelNotLoaded:
        return "Model not loaded: " + message;
    case Case::invalidConfiguration:
        return "Invalid configuration: " + message;
    case Case::invalidBatchSize:
        return "Invalid batch size: " + message;
    case Case::processingFailed:
        return "Processing failed: " + message;
    case Case::exportFailed:
        return "Failed to export data: " + message;
    case Case::noSpeechDetected:
        return "No speech detected in audio";
    }
    // Reached only by a value outside the enumerators. With no default label, a compiler can warn
    // when a new case has no prefix.
    return message;
}

} // namespace

// The base is initialised before message_, so the description reads the message before it is moved
// from.
OfflineDiarizationError::OfflineDiarizationError(Case errorCase, std::string message)
    : CaseError(errorCase, description(errorCase, message)), message_(std::move(message)) {}

OfflineDiarizationError OfflineDiarizationError::modelNotLoaded(std::string message) {
    return {Case::modelNotLoaded, std::move(message)};
}

OfflineDiarizationError OfflineDiarizationError::invalidConfiguration(std::string message) {
    return {Case::invalidConfiguration, std::move(message)};
}

OfflineDiarizationError OfflineDiarizationError::invalidBatchSize(std::string message) {
    return {Case::invalidBatchSize, std::move(message)};
}

OfflineDiarizationError OfflineDiarizationError::processingFailed(std::string message) {
    return {Case::processingFailed, std::move(message)};
}

OfflineDiarizationError OfflineDiarizationError::exportFailed(std::string message) {
    return {Case::exportFailed, std::move(message)};
}

OfflineDiarizationError OfflineDiarizationError::noSpeechDetected() {
    // The empty message never shows, because the description of this case ignores it.
    return {Case::noSpeechDetected, {}};
}

} // namespace kestrune
