/*
 * Deletes a tree from the leaves up, since a folder can go only once it is empty.
 */
#include "FolderRemoval.h"

#include <system_error>
#include <vector>

namespace velmora::FolderRemoval {

bool removeAllThatCanGo(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(folder, error);
    if (error || !std::filesystem::exists(status)) {
        return !std::filesystem::exists(status);
    }
    if (std::filesystem::is_directory(status)) {
        // The paths are gathered before anything is deleted, because changing a folder during
        // iteration leaves it unspecified which entries still turn up.
        std::vector<std::filesystem::path> entries;
        for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            entries.push_back(entry->path());
        }
        for (const std::filesystem::path& entry : entries) {
            // The result can be ignored: a child left behind makes the removal of this folder fail
            // below.
            removeAllThatCanGo(entry);
        }
    }
    std::filesystem::remove(folder, error);
    return !error;
}

} // namespace velmora::FolderRemoval
