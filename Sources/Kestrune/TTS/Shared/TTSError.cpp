/*
 * Builds speech-synthesis errors through one named factory per case, since the constructor is
 * private. Each factory passes its case and text to the constructor, which has description compose
 * the message.
 */
#include "TTSError.h"

#include <utility>

namespace kestrune {

TTSError TTSError::downloadFailed(std::string detail) {
    return TTSError(Case::downloadFailed, std::move(detail));
}

TTSError TTSError::corruptedModel(std::string modelName) {
    return TTSError(Case::corruptedModel, std::move(modelName));
}

TTSError TTSError::modelNotFound(std::string modelName) {
    return TTSError(Case::modelNotFound, std::move(modelName));
}

TTSError TTSError::processingFailed(std::string detail) {
    return TTSError(Case::processingFailed, std::move(detail));
}

std::string TTSError::description(Case errorCase, const std::string& text) {
    switch (errorCase) {
    case Case::downloadFailed:
        return "Download failed: " + text;
    case Case::corruptedModel:
        return "Model " + text + " is corrupted";
    case Case::modelNotFound:
        return "Model " + text + " not found";
    case Case::processingFailed:
        return "Processing failed: " + text;
    }
    // Reached only for a value outside the four enumerators; the bare text then serves as the
    // message.
    return text;
}

// The base class is initialised before text_, so description reads the text before it is moved
// from.
TTSError::TTSError(Case errorCase, std::string text)
    : CaseError(errorCase, description(errorCase, text)), text_(std::move(text)) {}

} // namespace kestrune
