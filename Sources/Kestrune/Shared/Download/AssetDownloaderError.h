#pragma once

#include <stdexcept>
#include <string>

namespace kestrune {

// A single-asset download answered with a status outside 200 to 299:
// "Unexpected response (status <n>) while downloading <description>".
class AssetDownloaderError : public std::runtime_error {
public:
    AssetDownloaderError(std::string description, int statusCode);

    const std::string& description() const noexcept { return description_; }
    int statusCode() const noexcept { return statusCode_; }

private:
    std::string description_;
    int statusCode_;
};

} // namespace kestrune
