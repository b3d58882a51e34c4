#pragma once

#include "Kestrune/Shared/Audio/AudioSource.h"
#include "Kestrune/Shared/Errors/CaseError.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of SlidingWindowAsrError.
enum class SlidingWindowAsrErrorCase {
    streamAlreadyExists,
    audioBufferProcessingFailed,
    audioConversionFailed,
    modelProcessingFailed,
    invalidConfiguration,
    modelsNotLoaded,
    bufferOverflow,
};

// The errors of the sliding-window recognizer and its session; what() is
// the user-facing text of the case.
class SlidingWindowAsrError : public CaseError<SlidingWindowAsrErrorCase> {
public:
    using Case = SlidingWindowAsrErrorCase;

    static SlidingWindowAsrError streamAlreadyExists(AudioSource source);
    static SlidingWindowAsrError audioBufferProcessingFailed(std::exception_ptr underlying);
    static SlidingWindowAsrError audioConversionFailed(std::exception_ptr underlying);
    static SlidingWindowAsrError modelProcessingFailed(std::exception_ptr underlying);
    static SlidingWindowAsrError invalidConfiguration(std::string message);
    static SlidingWindowAsrError modelsNotLoaded();
    static SlidingWindowAsrError bufferOverflow();

    // "microphone" or "system".
    static std::string sourceName(AudioSource source);
    // The text of an exception of any kind; a placeholder for none.
    static std::string describe(const std::exception_ptr& error);

    // The error a failure case wraps; empty for the others.
    const std::exception_ptr& underlying() const noexcept { return underlying_; }
    // The case's name, then its payload in parentheses when it has one.
    std::string textualRepresentation() const;

private:
    SlidingWindowAsrError(Case errorCase, std::string description, std::string payload,
                          std::exception_ptr underlying);

    std::string payload_;
    std::exception_ptr underlying_;
};

} // namespace kestrune
