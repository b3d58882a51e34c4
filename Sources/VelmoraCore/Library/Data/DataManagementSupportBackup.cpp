#include "DataManagementSupportBackup.h"

namespace velmora::DataManagementSupport {

namespace fs = std::filesystem;

BackupError::BackupError(Kind kind)
    : std::runtime_error("No saved Library store files were found to back up."), kind_(kind) {}

QString BackupError::message() const {
    switch (kind_) {
    case Kind::noHistoryStoreFiles:
        return QStringLiteral("No saved Library store files were found to back up.");
    }
    Q_UNREACHABLE();
    return {};
}

QString recoveryBackupFolderName(const QDateTime& timestampDate) {
    return QStringLiteral("HistoryBackup-") +
           timestampDate.toUTC().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
}

fs::path createRecoveryBackup(const VelmoraDataLocations& locations,
                              const FileOperations& fileOperations,
                              const QDateTime& timestampDate) {
    QList<fs::path> existingFiles;
    for (const fs::path& file : locations.historyStoreFamilyURLs()) {
        if (fileOperations.exists(file)) {
            existingFiles.append(file);
        }
    }
    if (existingFiles.isEmpty()) {
        throw BackupError(BackupError::Kind::noHistoryStoreFiles);
    }
    fileOperations.createDirectory(locations.recoveryBackupsDirectory);
    const fs::path backupFolder =
        locations.recoveryBackupsDirectory / recoveryBackupFolderName(timestampDate).toStdString();
    if (fileOperations.exists(backupFolder)) {
        fileOperations.removeItem(backupFolder);
    }
    fileOperations.createDirectory(backupFolder);
    for (const fs::path& file : existingFiles) {
        const fs::path destination = backupFolder / file.filename();
        if (fileOperations.exists(destination)) {
            fileOperations.removeItem(destination);
        }
        fileOperations.copyItem(file, destination);
    }
    return backupFolder;
}

} // namespace velmora::DataManagementSupport
