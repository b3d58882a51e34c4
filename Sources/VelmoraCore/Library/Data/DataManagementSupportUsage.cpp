#include "DataManagementSupportUsage.h"

#include "VelmoraCore/Support/FolderSize.h"

namespace velmora::DataManagementSupport {

namespace fs = std::filesystem;

VelmoraDataUsageSnapshot makeUsageSnapshot(const VelmoraDataLocations& locations,
                                           const FileOperations& fileOperations) {
    VelmoraDataUsageSnapshot snapshot;
    for (const fs::path& file : locations.historyStoreFamilyURLs()) {
        const std::optional<FileOperations::DirectoryEntry> attributes =
            fileOperations.attributesOfItem(file);
        snapshot.historyStoreBytes += attributes ? attributes->fileSize.value_or(0) : 0;
    }
    snapshot.meetingsBytes =
        FolderSize::visibleRegularFileBytes(locations.meetingsDirectory, fileOperations);
    snapshot.retainedRecordingsBytes =
        FolderSize::visibleRegularFileBytes(locations.retainedRecordingsDirectory, fileOperations);
    snapshot.modelsBytes =
        FolderSize::visibleRegularFileBytes(locations.modelsDirectory, fileOperations);
    return snapshot;
}

} // namespace velmora::DataManagementSupport
