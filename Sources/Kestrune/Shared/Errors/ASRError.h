#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of ASRError.
enum class ASRErrorCase {
    processingFailed,
    unsupportedPlatform,
    streamingConversionFailed,
    fileAccessFailed,
    notInitialized,
    invalidAudioData,
    modelLoadFailed,
    modelCompilationFailed,
};

// A failure of speech recognition, shared by every recognizer of the
// package; what() is the case's description.
class ASRError : public CaseError<ASRErrorCase> {
public:
    using Case = ASRErrorCase;

    // One of the four cases without a payload. Passing a case that takes
    // one gives its description with an empty payload.
    explicit ASRError(Case errorCase);

    // "ASR processing failed: " followed by the message.
    static ASRError processingFailed(std::string message);
    // The message itself.
    static ASRError unsupportedPlatform(std::string message);
    // "Streaming audio conversion failed: " and the underlying error's text.
    static ASRError streamingConversionFailed(std::exception_ptr underlying);
    // "Failed to access audio file at <path>: <underlying error's text>".
    static ASRError fileAccessFailed(std::filesystem::path file, std::exception_ptr underlying);

    // The message of processingFailed and unsupportedPlatform; empty otherwise.
    const std::string& message() const noexcept { return message_; }
    // The file of fileAccessFailed; empty otherwise.
    const std::filesystem::path& file() const noexcept { return file_; }
    // The error behind streamingConversionFailed and fileAccessFailed; null otherwise.
    const std::exception_ptr& underlyingError() const noexcept { return underlying_; }

private:
    ASRError(Case errorCase, std::string description, std::string message,
             std::filesystem::path file, std::exception_ptr underlying);

    std::string message_;
    std::filesystem::path file_;
    std::exception_ptr underlying_;
};

} // namespace kestrune
