#include "VelmoraDataLocations.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QDir>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(dataManagementLog, "com.dantrel.DataManagementSupport")

namespace fs = std::filesystem;

const char* const currentFolderName = "Dantrel";
const char* const legacyFolderName = "Velmora";

// The support folder's name, after moving a legacy folder to the current
// name when only the legacy one exists.
const char* migratedSupportDirectoryName(const fs::path& applicationSupport,
                                         const FileOperations& fileOperations) {
    const fs::path legacy = applicationSupport / legacyFolderName;
    const fs::path current = applicationSupport / currentFolderName;
    if (!fileOperations.exists(legacy) || fileOperations.exists(current)) {
        return currentFolderName;
    }
    try {
        fileOperations.moveItem(legacy, current);
        qCInfo(dataManagementLog) << "Migrated legacy Velmora support directory to Dantrel";
        return currentFolderName;
    } catch (const PlatformError& error) {
        qCCritical(dataManagementLog).noquote()
            << QStringLiteral("Failed to migrate legacy Velmora support directory; falling back to "
                              "old path: %1")
                   .arg(error.description());
        return legacyFolderName;
    }
}

} // namespace

VelmoraDataLocations
VelmoraDataLocations::make(const fs::path& applicationSupportDirectory,
                           const std::shared_ptr<FileOperations>& fileOperations) {
    const fs::path velmoraDirectory =
        applicationSupportDirectory /
        migratedSupportDirectoryName(applicationSupportDirectory, *fileOperations);
    return VelmoraDataLocations{
        applicationSupportDirectory,
        velmoraDirectory,
        applicationSupportDirectory / "VelmoraHistory.store",
        velmoraDirectory / "Meetings",
        velmoraDirectory / "RetainedRecordings",
        velmoraDirectory / "Models",
        applicationSupportDirectory / "VelmoraRecoveryBackups",
    };
}

fs::path VelmoraDataLocations::defaultApplicationSupportDirectory() {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString base = dataHome.isEmpty() ? QDir::tempPath() : dataHome;
    return fs::path(base.toStdString()) / AppBranding::bundleIdentifier.toStdString();
}

VelmoraDataLocations
VelmoraDataLocations::resolve(const std::shared_ptr<FileOperations>& fileOperations) {
    return make(defaultApplicationSupportDirectory(), fileOperations);
}

QList<fs::path> VelmoraDataLocations::historyStoreFamilyURLs() const {
    fs::path writeAheadLog = historyStoreURL;
    writeAheadLog += "-wal";
    fs::path sharedMemory = historyStoreURL;
    sharedMemory += "-shm";
    return {historyStoreURL, writeAheadLog, sharedMemory};
}

} // namespace velmora
