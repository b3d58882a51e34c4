/*
 * Keeps a download under a hidden, random name until moveTo renames it; a non-empty path_ is what
 * marks the file as still owned and due for removal.
 */
#include "TemporaryDownloadFile.h"

#include "Kestrune/Shared/Uuid.h"

#include <system_error>

namespace kestrune {

TemporaryDownloadFile::TemporaryDownloadFile(const std::filesystem::path& folder)
    : path_(folder / ("." + Uuid::random().text() + ".download")) {}

TemporaryDownloadFile::~TemporaryDownloadFile() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

TemporaryDownloadFile::TemporaryDownloadFile(TemporaryDownloadFile&& other) noexcept
    : path_(std::move(other.path_)) {
    // A moved-from path has an unspecified value, so the clear keeps the source's destructor from
    // deleting the new owner's file.
    other.path_.clear();
}

void TemporaryDownloadFile::moveTo(const std::filesystem::path& destination) {
    std::error_code ignored;
    std::filesystem::remove(destination, ignored);
    std::filesystem::rename(path_, destination);
    path_.clear();
}

} // namespace kestrune
