#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrune {

// The Mandarin front end's data files, read whole.
class MandarinAssetFile {
public:
    MandarinAssetFile() = delete;

    // The file's bytes. Throws std::filesystem::filesystem_error, naming the
    // file, when it cannot be opened or read.
    static std::vector<std::uint8_t> readBytes(const std::filesystem::path& file);

    // The file's UTF-8 text. Throws as readBytes(), and PlatformError
    // (NSCocoaErrorDomain 261) when the bytes are not UTF-8.
    static std::string readUtf8Text(const std::filesystem::path& file);
};

} // namespace kestrune
