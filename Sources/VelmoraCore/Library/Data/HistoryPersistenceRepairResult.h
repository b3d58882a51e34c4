#pragma once

#include <QList>

#include <filesystem>

namespace velmora {

// What a repair of the saved library store did.
struct HistoryPersistenceRepairResult {
    // The backup made before the store's files were removed.
    std::filesystem::path backupDirectory;
    // The removed store files, in family order.
    QList<std::filesystem::path> removedStoreFiles;

    bool operator==(const HistoryPersistenceRepairResult&) const = default;
};

} // namespace velmora
