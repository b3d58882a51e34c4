/*
 * Builds the status error, composing its message in the base initialiser, which runs before
 * description is moved into its member.
 */
#include "AssetDownloaderError.h"

namespace kestrune {

AssetDownloaderError::AssetDownloaderError(std::string description, int statusCode)
    : std::runtime_error("Unexpected response (status " + std::to_string(statusCode) +
                         ") while downloading " + description)
    , description_(std::move(description))
    , statusCode_(statusCode) {}

} // namespace kestrune
