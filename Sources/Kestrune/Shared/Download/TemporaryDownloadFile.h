#pragma once

#include <filesystem>

namespace kestrune {

// A uniquely named file that a download streams into, removed when the
// object goes unless it was moved into place first.
class TemporaryDownloadFile {
public:
    // A new name in `folder`; nothing is created yet.
    explicit TemporaryDownloadFile(const std::filesystem::path& folder);
    ~TemporaryDownloadFile();

    TemporaryDownloadFile(TemporaryDownloadFile&& other) noexcept;
    TemporaryDownloadFile& operator=(TemporaryDownloadFile&&) = delete;
    TemporaryDownloadFile(const TemporaryDownloadFile&) = delete;
    TemporaryDownloadFile& operator=(const TemporaryDownloadFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Renames the file to `destination`, replacing what is there; from then
    // on the object owns nothing. Throws the file-system error.
    void moveTo(const std::filesystem::path& destination);

private:
    std::filesystem::path path_;
};

} // namespace kestrune
