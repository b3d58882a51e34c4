/*
 * Composes the texts of speech-recognition errors. The factories build the full description first
 * and then pass it with their payload to the private constructor, which gives the text to
 * CaseError and stores the rest. The public constructor takes its text from plainDescription and
 * leaves every payload empty.
 */
#include "ASRError.h"

#include <utility>

namespace kestrune {
namespace {

// An exception_ptr gives no direct access to its exception, so it is rethrown and read in a catch
// block. Null gives an empty text, and the caller's description then ends after its colon.
std::string describe(const std::exception_ptr& error) {
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "unknown error";
    }
}

// For a case with a payload this is the factory's text with the payload left empty, which is why
// fileAccessFailed has a gap where the path would stand.
std::string plainDescription(ASRError::Case errorCase) {
    switch (errorCase) {
    case ASRError::Case::processingFailed:
        return "ASR processing failed: ";
    case ASRError::Case::unsupportedPlatform:
        return {};
    case ASRError::Case::streamingConversionFailed:
        return "Streaming audio conversion failed: ";
    case ASRError::Case::fileAccessFailed:
        return "Failed to access audio file at : ";
    case ASRError::Case::notInitialized:
        return "AsrManager not initialized. Call initialize() first.";
    case ASRError::Case::invalidAudioData:
        return "Invalid audio data provided. Must be at least 300ms of 16kHz audio.";
    case ASRError::Case::modelLoadFailed:
        return "Failed to load Parakeet TorchScript models.";
    case ASRError::Case::modelCompilationFailed:
        return "TorchScript model compilation failed after recovery attempts.";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new case is left out.
    return {};
}

} // namespace

ASRError::ASRError(Case errorCase)
    : ASRError(errorCase, plainDescription(errorCase), {}, {}, nullptr) {}

ASRError::ASRError(Case errorCase, std::string description, std::string message,
                   std::filesystem::path file, std::exception_ptr underlying)
    : CaseError(errorCase, description)
    , message_(std::move(message))
    , file_(std::move(file))
    , underlying_(std::move(underlying)) {}

ASRError ASRError::processingFailed(std::string message) {
    // Must come before the return, where message is moved away.
    std::string description = "ASR processing failed: " + message;
    return ASRError(Case::processingFailed, std::move(description), std::move(message), {},
                    nullptr);
}

ASRError ASRError::unsupportedPlatform(std::string message) {
    // The message is both what() and payload, so it is copied twice; a move in one argument could
    // empty the other.
    return ASRError(Case::unsupportedPlatform, message, message, {}, nullptr);
}

ASRError ASRError::streamingConversionFailed(std::exception_ptr underlying) {
    std::string description = "Streaming audio conversion failed: " + describe(underlying);
    return ASRError(Case::streamingConversionFailed, std::move(description), {}, {},
                    std::move(underlying));
}

ASRError ASRError::fileAccessFailed(std::filesystem::path file, std::exception_ptr underlying) {
    std::string description =
        "Failed to access audio file at " + file.string() + ": " + describe(underlying);
    return ASRError(Case::fileAccessFailed, std::move(description), {}, std::move(file),
                    std::move(underlying));
}

} // namespace kestrune
