/*
 * Builds the recognizer's errors, one factory per case, each pairing a readable description with a
 * raw payload. The description goes to the CaseError base, while the payload is kept for
 * textualRepresentation(). The three failure factories also hold on to the exception that caused
 * them, so a caller can still reach it through underlying().
 */
#include "SlidingWindowAsrError.h"

#include "Kestrune/Shared/Errors/ExceptionText.h"

#include <utility>

namespace kestrune {

SlidingWindowAsrError::SlidingWindowAsrError(Case errorCase, std::string description,
                                             std::string payload, std::exception_ptr underlying)
    : CaseError(errorCase, std::move(description))
    , payload_(std::move(payload))
    , underlying_(std::move(underlying)) {}

// Any value other than microphone is reported as "system".
std::string SlidingWindowAsrError::sourceName(AudioSource source) {
    return source == AudioSource::microphone ? "microphone" : "system";
}

std::string SlidingWindowAsrError::describe(const std::exception_ptr& error) {
    return exceptionText(error);
}

SlidingWindowAsrError SlidingWindowAsrError::streamAlreadyExists(AudioSource source) {
    const std::string name = sourceName(source);
    return {Case::streamAlreadyExists, "A stream already exists for source: " + name, name,
            nullptr};
}

// The text is taken before the pointer is moved into the error, since a moved-from exception_ptr
// would have nothing left to describe. The other two wrapping factories keep the same order.
SlidingWindowAsrError
SlidingWindowAsrError::audioBufferProcessingFailed(std::exception_ptr underlying) {
    const std::string text = describe(underlying);
    return {Case::audioBufferProcessingFailed, "Audio buffer processing failed: " + text, text,
            std::move(underlying)};
}

SlidingWindowAsrError SlidingWindowAsrError::audioConversionFailed(std::exception_ptr underlying) {
    const std::string text = describe(underlying);
    return {Case::audioConversionFailed, "Audio conversion failed: " + text, text,
            std::move(underlying)};
}

SlidingWindowAsrError SlidingWindowAsrError::modelProcessingFailed(std::exception_ptr underlying) {
    const std::string text = describe(underlying);
    return {Case::modelProcessingFailed, "Model processing failed: " + text, text,
            std::move(underlying)};
}

// The message serves twice: "x" gives the description "Invalid configuration: x" and the textual
// form "invalidConfiguration(x)".
SlidingWindowAsrError SlidingWindowAsrError::invalidConfiguration(std::string message) {
    return {Case::invalidConfiguration, "Invalid configuration: " + message, message, nullptr};
}

SlidingWindowAsrError SlidingWindowAsrError::modelsNotLoaded() {
    return {Case::modelsNotLoaded, "ASR models have not been loaded", {}, nullptr};
}

SlidingWindowAsrError SlidingWindowAsrError::bufferOverflow() {
    return {Case::bufferOverflow, "Audio buffer overflow occurred", {}, nullptr};
}

std::string SlidingWindowAsrError::textualRepresentation() const {
    const char* name = "";
    // There is no default branch, so a new case needs its own entry here; without one its name
    // would stay empty.
    switch (errorCase()) {
    case Case::streamAlreadyExists:
        name = "streamAlreadyExists";
        break;
    case Case::audioBufferProcessingFailed:
        name = "audioBufferProcessingFailed";
        break;
    case Case::audioConversionFailed:
        name = "audioConversionFailed";
        break;
    case Case::modelProcessingFailed:
        name = "modelProcessingFailed";
        break;
    case Case::invalidConfiguration:
        name = "invalidConfiguration";
        break;
    case Case::modelsNotLoaded:
        name = "modelsNotLoaded";
        break;
    case Case::bufferOverflow:
        name = "bufferOverflow";
        break;
    }
    // An empty payload drops the parentheses as well, which is how modelsNotLoaded and
    // bufferOverflow print as bare names.
    return payload_.empty() ? std::string(name) : std::string(name) + "(" + payload_ + ")";
}

} // namespace kestrune
