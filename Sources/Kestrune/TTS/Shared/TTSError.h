#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of TTSError.
enum class TTSErrorCase {
    downloadFailed,
    corruptedModel,
    modelNotFound,
    processingFailed,
};

// A speech-synthesis failure. what() is the user-facing description.
class TTSError : public CaseError<TTSErrorCase> {
public:
    using Case = TTSErrorCase;

    static TTSError downloadFailed(std::string detail);
    static TTSError corruptedModel(std::string modelName);
    static TTSError modelNotFound(std::string modelName);
    static TTSError processingFailed(std::string detail);

    // The description of a case carrying `text`; engines whose errors have
    // the same four cases describe them through this too.
    static std::string description(Case errorCase, const std::string& text);

    // The detail or model name the error carries.
    const std::string& text() const noexcept { return text_; }

private:
    TTSError(Case errorCase, std::string text);

    std::string text_;
};

} // namespace kestrune
