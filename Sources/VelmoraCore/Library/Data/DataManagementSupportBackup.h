#pragma once

#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Support/FileOperations.h"

#include <QDateTime>
#include <QString>

#include <filesystem>
#include <stdexcept>

// Copies of the library store's files, made before a repair or on request.
namespace velmora::DataManagementSupport {

// A backup found none of the store's files.
class BackupError : public std::runtime_error {
public:
    enum class Kind { noHistoryStoreFiles };

    explicit BackupError(Kind kind);

    Kind kind() const noexcept { return kind_; }
    // "No saved Library store files were found to back up."
    QString message() const;

private:
    Kind kind_;
};

// The backup folder's name for a time: "HistoryBackup-" and the UTC time as
// yyyy-MM-dd-HHmmss.
QString recoveryBackupFolderName(const QDateTime& timestampDate);

// Copies the store family files that exist, byte for byte and in family
// order, into a new folder named for timestampDate inside
// recoveryBackupsDirectory (replacing a folder of the same name) and returns
// that folder. Throws BackupError when no store file exists (nothing is
// created), or the PlatformError of the first file operation that fails
// (what was made until then stays).
std::filesystem::path createRecoveryBackup(const VelmoraDataLocations& locations,
                                           const FileOperations& fileOperations,
                                           const QDateTime& timestampDate);

} // namespace velmora::DataManagementSupport
