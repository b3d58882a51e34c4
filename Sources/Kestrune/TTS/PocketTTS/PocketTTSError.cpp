/*
 * Builds the engine's exceptions: each factory pairs one case with its text and passes both to the
 * private constructor.
 */
#include "PocketTTSError.h"

#include <utility>

namespace kestrune {

PocketTTSError PocketTTSError::downloadFailed(std::string detail) {
    return PocketTTSError(Case::downloadFailed, std::move(detail));
}

PocketTTSError PocketTTSError::corruptedModel(std::string modelName) {
    return PocketTTSError(Case::corruptedModel, std::move(modelName));
}

PocketTTSError PocketTTSError::modelNotFound(std::string modelName) {
    return PocketTTSError(Case::modelNotFound, std::move(modelName));
}

PocketTTSError PocketTTSError::processingFailed(std::string detail) {
    return PocketTTSError(Case::processingFailed, std::move(detail));
}

// The base class is initialized before the members, so the description is made while `text` is
// still whole; only then is it moved.
PocketTTSError::PocketTTSError(Case errorCase, std::string text)
    : std::runtime_error(TTSError::description(errorCase, text))
    , case_(errorCase)
    , text_(std::move(text)) {}

} // namespace kestrune
