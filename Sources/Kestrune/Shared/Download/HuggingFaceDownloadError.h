#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace kestrune {

// A failure reported by the model hub or met while fetching from it.
class HuggingFaceDownloadError : public std::runtime_error {
public:
    enum class Kind {
        rateLimited,
        downloadFailed,
        modelNotFound,
        htmlErrorResponse,
        invalidResponse,
    };

    // "Hugging Face rate limit encountered: <message>"; the status is kept
    // but not shown.
    static HuggingFaceDownloadError rateLimited(int statusCode, std::string message);
    // "Failed to download <path>: <underlying description>"
    static HuggingFaceDownloadError downloadFailed(std::string path, std::exception_ptr underlying);
    // "Model file not found: <path>"
    static HuggingFaceDownloadError modelNotFound(std::string path);
    // "HuggingFace returned HTML instead of JSON for <path> (rate limit or
    // server issue): <snippet>"
    static HuggingFaceDownloadError htmlErrorResponse(std::string path, std::string snippet);
    // "Received an invalid response from Hugging Face."
    static HuggingFaceDownloadError invalidResponse();

    Kind kind() const noexcept { return kind_; }
    int statusCode() const noexcept { return statusCode_; }
    const std::string& message() const noexcept { return message_; }
    const std::string& path() const noexcept { return path_; }
    const std::string& snippet() const noexcept { return snippet_; }
    const std::exception_ptr& underlying() const noexcept { return underlying_; }

private:
    HuggingFaceDownloadError(Kind kind, std::string description);

    Kind kind_;
    int statusCode_ = 0;
    std::string message_;
    std::string path_;
    std::string snippet_;
    std::exception_ptr underlying_;
};

} // namespace kestrune
