#pragma once

#include "Kestrune/TTS/Shared/TTSError.h"

#include <stdexcept>
#include <string>

namespace kestrune {

// A failure of the PocketTTS engine. It has the shared synthesis error's
// four cases and texts; what() is the user-facing description.
class PocketTTSError : public std::runtime_error {
public:
    using Case = TTSError::Case;

    static PocketTTSError downloadFailed(std::string detail);
    static PocketTTSError corruptedModel(std::string modelName);
    static PocketTTSError modelNotFound(std::string modelName);
    static PocketTTSError processingFailed(std::string detail);

    Case errorCase() const noexcept { return case_; }
    // The detail or model name the error carries.
    const std::string& text() const noexcept { return text_; }

private:
    PocketTTSError(Case errorCase, std::string text);

    Case case_;
    std::string text_;
};

} // namespace kestrune
