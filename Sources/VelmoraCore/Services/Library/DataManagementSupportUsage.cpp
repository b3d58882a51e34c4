/*
 * Measures how many bytes the program's data takes on disk, reading the file system through
 * FileOperations alone. The history store is summed file by file, while the three data folders are
 * walked recursively. What cannot be read counts as 0, so a snapshot always results.
 */
#include "DataManagementSupportUsage.h"

namespace velmora::DataManagementSupport {

namespace {

namespace fs = std::filesystem;

qint64 directorySize(const fs::path& folder, const FileOperations& fileOperations) {
    const std::optional<QList<FileOperations::DirectoryEntry>> entries =
        fileOperations.contentsOfDirectory(folder);
    qint64 total = 0;
    for (const FileOperations::DirectoryEntry& entry :
         entries.value_or(QList<FileOperations::DirectoryEntry>())) {
        // Skipping a hidden folder leaves out everything beneath it too.
        if (entry.isHidden) {
            continue;
        }
        if (entry.isDirectory) {
            total += directorySize(entry.path, fileOperations);
        } else if (entry.isRegularFile) {
            // Entries that are neither folders nor regular files add nothing.
            total += entry.fileSize.value_or(0);
        }
    }
    return total;
}

} // namespace

VelmoraDataUsageSnapshot makeUsageSnapshot(const VelmoraDataLocations& locations,
                                           const FileOperations& fileOperations) {
    VelmoraDataUsageSnapshot snapshot;
    for (const fs::path& file : locations.historyStoreFamilyURLs()) {
        const std::optional<FileOperations::DirectoryEntry> attributes =
            fileOperations.attributesOfItem(file);
        // A store file that has no attributes or no known size adds 0.
        snapshot.historyStoreBytes += attributes ? attributes->fileSize.value_or(0) : 0;
    }
    snapshot.meetingsBytes = directorySize(locations.meetingsDirectory, fileOperations);
    snapshot.retainedRecordingsBytes =
        directorySize(locations.retainedRecordingsDirectory, fileOperations);
    snapshot.modelsBytes = directorySize(locations.modelsDirectory, fileOperations);
    return snapshot;
}

} // namespace velmora::DataManagementSupport
