#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// A file in a private folder of its own, for the readers that take a path:
// each input overwrites it and clears whatever the reader left beside it (a
// file set aside, a copy). The folder is removed with the object.
class FuzzScratchFile {
public:
    explicit FuzzScratchFile(const std::string& fileName);
    ~FuzzScratchFile();
    FuzzScratchFile(const FuzzScratchFile&) = delete;
    FuzzScratchFile& operator=(const FuzzScratchFile&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    const std::filesystem::path& path() const { return path_; }

    // Empties the folder, then writes bytes as the file's whole content.
    void write(const std::uint8_t* data, std::size_t size) const;

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};
