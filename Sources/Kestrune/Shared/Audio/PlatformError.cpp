/*
 * Builds the error that keeps a failure's domain and code beside its text.
 */
#include "PlatformError.h"

namespace kestrune {

// The base copies description first, so moving it into the member afterwards leaves what() intact.
PlatformError::PlatformError(std::string domain, int code, std::string description)
    : std::runtime_error(description)
    , domain_(std::move(domain))
    , code_(code)
    , description_(std::move(description)) {}

PlatformError PlatformError::notUtf8Text(const std::filesystem::path& file) {
    return PlatformError("NSCocoaErrorDomain", 261,
                         "The file \u201c" + file.filename().string() +
                             "\u201d couldn\u2019t be opened using text encoding Unicode (UTF-8).");
}

} // namespace kestrune
