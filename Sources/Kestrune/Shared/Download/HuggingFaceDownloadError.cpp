/*
 * Builds the exceptions that the download code throws when the hub refuses, fails or answers with
 * something unusable. Callers go through the static factories: they compose the what() text from
 * their arguments, pass it with the kind to the private constructor, then store the raw values in
 * fields. In the factories the text has to be built before the arguments are moved into the
 * fields.
 */
#include "HuggingFaceDownloadError.h"

namespace kestrune {

namespace {

// The only way to read an exception_ptr is to rethrow it and catch it here. A null pointer, or an
// exception not derived from std::exception, ends at the fallback text.
std::string descriptionOf(const std::exception_ptr& error) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const std::exception& caught) {
        return caught.what();
    } catch (...) {
    }
    return "Unknown error";
}

} // namespace

// Fields other than the kind keep their defaults, a status of 0 and empty strings, until a factory
// fills those that belong to its kind.
HuggingFaceDownloadError::HuggingFaceDownloadError(Kind kind, std::string description)
    : std::runtime_error(std::move(description)), kind_(kind) {}

HuggingFaceDownloadError HuggingFaceDownloadError::rateLimited(int statusCode,
                                                               std::string message) {
    HuggingFaceDownloadError error(Kind::rateLimited,
                                   "Hugging Face rate limit encountered: " + message);
    error.statusCode_ = statusCode;
    error.message_ = std::move(message);
    return error;
}

HuggingFaceDownloadError HuggingFaceDownloadError::downloadFailed(std::string path,
                                                                  std::exception_ptr underlying) {
    HuggingFaceDownloadError error(Kind::downloadFailed,
                                   "Failed to download " + path + ": " + descriptionOf(underlying));
    error.path_ = std::move(path);
    error.underlying_ = std::move(underlying);
    return error;
}

HuggingFaceDownloadError HuggingFaceDownloadError::modelNotFound(std::string path) {
    HuggingFaceDownloadError error(Kind::modelNotFound, "Model file not found: " + path);
    error.path_ = std::move(path);
    return error;
}

HuggingFaceDownloadError HuggingFaceDownloadError::htmlErrorResponse(std::string path,
                                                                     std::string snippet) {
    HuggingFaceDownloadError error(Kind::htmlErrorResponse,
                                   "HuggingFace returned HTML instead of JSON for " + path +
                                       " (rate limit or server issue): " + snippet);
    error.path_ = std::move(path);
    error.snippet_ = std::move(snippet);
    return error;
}

HuggingFaceDownloadError HuggingFaceDownloadError::invalidResponse() {
    return HuggingFaceDownloadError(Kind::invalidResponse,
                                    "Received an invalid response from Hugging Face.");
}

} // namespace kestrune
