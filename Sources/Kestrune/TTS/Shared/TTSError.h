#pragma once

#include <stdexcept>
#include <string>

namespace kestrune {

// A speech-synthesis failure. what() is the user-facing description.
class TTSError : public std::runtime_error {
public:
    enum class Case {
        downloadFailed,
        corruptedModel,
        modelNotFound,
        processingFailed,
    };

    static TTSError downloadFailed(std::string detail);
    static TTSError corruptedModel(std::string modelName);
    static TTSError modelNotFound(std::string modelName);
    static TTSError processingFailed(std::string detail);

    // The description of a case carrying `text`; engines whose errors have
    // the same four cases describe them through this too.
    static std::string description(Case errorCase, const std::string& text);

    Case errorCase() const noexcept { return case_; }
    // The detail or model name the error carries.
    const std::string& text() const noexcept { return text_; }

private:
    TTSError(Case errorCase, std::string text);

    Case case_;
    std::string text_;
};

} // namespace kestrune
