#include "FolderSize.h"

namespace velmora::FolderSize {

qint64 visibleRegularFileBytes(const std::filesystem::path& folder,
                               const FileOperations& fileOperations) {
    const std::optional<QList<FileOperations::DirectoryEntry>> entries =
        fileOperations.contentsOfDirectory(folder);
    if (!entries) {
        return 0;
    }
    qint64 total = 0;
    for (const FileOperations::DirectoryEntry& entry : *entries) {
        if (entry.isHidden) {
            continue;
        }
        // The listing reads each entry without following links, so a link
        // is neither a folder nor a regular file here.
        if (entry.isDirectory) {
            total += visibleRegularFileBytes(entry.path, fileOperations);
        } else if (entry.isRegularFile) {
            total += entry.fileSize.value_or(0);
        }
    }
    return total;
}

} // namespace velmora::FolderSize
