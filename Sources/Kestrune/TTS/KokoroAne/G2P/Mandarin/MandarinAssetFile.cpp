#include "MandarinAssetFile.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kestrune {

std::vector<std::uint8_t> MandarinAssetFile::readBytes(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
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

} // namespace kestrune
