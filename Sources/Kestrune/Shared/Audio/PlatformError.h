#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kestrune {

// A failure reported by a library the package stands on (FFmpeg,
// libswresample, the file system), kept with the domain and code under which
// callers recognise it. what() is the library's own text.
class PlatformError : public std::runtime_error {
public:
    PlatformError(std::string domain, int code, std::string description);

    // The file system's refusal of a file that is not UTF-8 text
    // (NSCocoaErrorDomain 261), naming the file.
    static PlatformError notUtf8Text(const std::filesystem::path& file);

    const std::string& domain() const noexcept { return domain_; }
    int code() const noexcept { return code_; }
    const std::string& description() const noexcept { return description_; }

private:
    std::string domain_;
    int code_;
    std::string description_;
};

} // namespace kestrune
