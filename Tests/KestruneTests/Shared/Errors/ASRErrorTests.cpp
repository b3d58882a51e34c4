/*
 * Pins the texts that `ASRError` gives through `what()` and the values its factories carry. Cases
 * with a payload are built by static functions, the others straight from their `Case` value. An
 * underlying error travels as an exception pointer, so its text can be appended and the original
 * can be thrown again.
 */
#include "Kestrune/Shared/Errors/ASRError.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {

std::exception_ptr underlying() {
    return std::make_exception_ptr(std::runtime_error("The file is gone."));
}

TEST(ASRErrorTests, DescriptionsAreTheCaseTexts) {
    // `processingFailed` puts a prefix before its message, whereas `unsupportedPlatform` shows the
    // message alone. The two cases with an underlying error end in a colon and that error's own
    // text.
    const std::pair<ASRError, std::string> cases[] = {
        {ASRError::processingFailed("Invalid decoder output"),
         "ASR processing failed: Invalid decoder output"},
        {ASRError::unsupportedPlatform("Needs a 64-bit CPU"), "Needs a 64-bit CPU"},
        {ASRError::streamingConversionFailed(underlying()),
         "Streaming audio conversion failed: The file is gone."},
        {ASRError::fileAccessFailed("/tmp/a b.wav", underlying()),
         "Failed to access audio file at /tmp/a b.wav: The file is gone."},
        {ASRError(ASRError::Case::notInitialized),
         "AsrManager not initialized. Call initialize() first."},
        {ASRError(ASRError::Case::invalidAudioData),
         "Invalid audio data provided. Must be at least 300ms of 16kHz audio."},
        {ASRError(ASRError::Case::modelLoadFailed), "Failed to load Parakeet TorchScript models."},
        {ASRError(ASRError::Case::modelCompilationFailed),
         "TorchScript model compilation failed after recovery attempts."},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(std::string(error.what()), text);
    }
}

TEST(ASRErrorTests, PayloadsAreKept) {
    const ASRError error = ASRError::fileAccessFailed("/tmp/x.wav", underlying());
    EXPECT_EQ(error.errorCase(), ASRError::Case::fileAccessFailed);
    EXPECT_EQ(error.file(), std::filesystem::path("/tmp/x.wav"));
    // Throwing it again shows that the stored pointer still holds the original exception type, not
    // just its text.
    EXPECT_THROW(std::rethrow_exception(error.underlyingError()), std::runtime_error);
    EXPECT_EQ(ASRError::processingFailed("m").message(), "m");
}

} // namespace
} // namespace kestrune
