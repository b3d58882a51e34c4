/*
 * Reads a whole file into memory, as raw bytes or as text; the text reader builds on the byte
 * reader and adds a check that rejects malformed UTF-8.
 */
#include "MandarinAssetFile.h"

#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kestrune {

std::vector<std::uint8_t> MandarinAssetFile::readBytes(const std::filesystem::path& file) {
    // Binary mode prevents line-end translation, so CR LF reaches the callers as stored.
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        // The standard does not require a failed open to set errno, and a code of 0 would mean
        // success, so EIO stands in for it.
        throw std::filesystem::filesystem_error(
            "Cannot read the file", file,
            std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
    }
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream),
                                    std::istreambuf_iterator<char>()};
    if (stream.bad()) {
        throw std::filesystem::filesystem_error("Cannot read the file", file,
                                                std::error_code(EIO, std::generic_category()));
    }
    return bytes;
}

std::string MandarinAssetFile::readUtf8Text(const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes = readBytes(file);
    std::string text(bytes.begin(), bytes.end());
    // Text is accepted only if wellFormedUtf8 gives it back unchanged, so malformed input is
    // refused instead of being silently altered.
    if (UnicodeText::wellFormedUtf8(text) != text) {
        throw PlatformError::notUtf8Text(file);
    }
    return text;
}

} // namespace kestrune
