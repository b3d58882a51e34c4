/*
 * Builds the Sortformer errors, each pairing a case with a fixed text and, for most cases, a
 * detail from the caller. The named factories fill in the case, and the constructor joins the
 * fixed text and the detail for CaseError while keeping the detail by itself in message_.
 */
#include "SortformerError.h"

#include <utility>

namespace kestrune {

// The base class is initialized first, so the full text is joined from `message` before the move
// takes its contents.
SortformerError::SortformerError(Case errorCase, std::string message)
    : CaseError(errorCase, description(errorCase) + message), message_(std::move(message)) {}

SortformerError SortformerError::modelLoadFailed(std::string message) {
    return {Case::modelLoadFailed, std::move(message)};
}

SortformerError SortformerError::preprocessorFailed(std::string message) {
    return {Case::preprocessorFailed, std::move(message)};
}

SortformerError SortformerError::inferenceFailed(std::string message) {
    return {Case::inferenceFailed, std::move(message)};
}

SortformerError SortformerError::invalidState(std::string message) {
    return {Case::invalidState, std::move(message)};
}

SortformerError SortformerError::configurationError(std::string message) {
    return {Case::configurationError, std::move(message)};
}

SortformerError SortformerError::insufficientChunkLength(std::string message) {
    return {Case::insufficientChunkLength, std::move(message)};
}

SortformerError SortformerError::insufficientPredsLength(std::string message) {
    return {Case::insufficientPredsLength, std::move(message)};
}

SortformerError SortformerError::notInitialized() {
    return {Case::notInitialized, std::string()};
}

SortformerError SortformerError::invalidAudioData() {
    return {Case::invalidAudioData, std::string()};
}

// Texts that take a detail end in a colon and a space, so modelLoadFailed("x") reads "Failed to
// load Sortformer model: x"; the last two stand alone as whole sentences, as their factories pass
// an empty message.
const char* SortformerError::description(Case errorCase) {
    switch (errorCase) {
    case Case::modelLoadFailed:
        return "Failed to load Sortformer model: ";
    case Case::preprocessorFailed:
        return "Preprocessor failed: ";
    case Case::inferenceFailed:
        return "Inference failed: ";
    case Case::invalidState:
        return "Invalid state: ";
    case Case::configurationError:
        return "Configuration error: ";
    case Case::insufficientChunkLength:
        return "Insufficient chunk length: ";
    case Case::insufficientPredsLength:
        return "Insufficient preds length: ";
    case Case::notInitialized:
        return "Sortformer diarizer not initialized. Call initialize() first.";
    case Case::invalidAudioData:
        return "Invalid audio data provided.";
    }
    // Reached only by a value outside the listed cases. Having no default label lets compilers
    // warn when a new case lacks a text.
    return "";
}

} // namespace kestrune
