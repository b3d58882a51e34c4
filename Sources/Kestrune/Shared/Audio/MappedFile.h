#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

namespace kestrune {

// A whole file mapped read-only into memory for as long as the object
// lives. The mapping stays readable after the file is removed.
class MappedFile {
public:
    // Throws PlatformError (domain "POSIX", errno) when the file cannot be
    // opened or mapped. An empty file maps to no bytes.
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const std::byte> bytes() const { return {data_, size_}; }

private:
    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace kestrune
