/*
 * Works out where the application's data lies and, on the way, moves folders left under earlier
 * names. make() settles the support folder's name first, because the models, meetings and
 * recordings paths are built from it, and only then moves the earlier models. A PlatformError from
 * a move is caught and logged, so the caller still gets a full set of paths. The checks run again
 * on each call and find nothing to move once the earlier folders are gone.
 */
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
    // On a first run neither folder exists: the current name is returned and nothing is created.
    // When both exist the legacy folder is left alone, so two sets of data are never merged.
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
        // The data still lies under the old name, so the paths built from this result must point
        // there.
        return legacyFolderName;
    }
}

// Earlier versions kept the Whisper models in the support folder's own
// "Models" folder, which nothing reads any more: the files move to the
// models folder, so that no download is left behind.
void moveEarlierModels(const fs::path& earlier, const fs::path& models,
                       const FileOperations& fileOperations) {
    if (!fileOperations.exists(earlier)) {
        return;
    }
    const auto failed = [](const fs::path& item, const PlatformError& error) {
        qCCritical(dataManagementLog).noquote()
            << QStringLiteral("Could not move %1 into the models folder: %2")
                   .arg(QString::fromStdString(item.string()), error.description());
    };
    if (!fileOperations.exists(models)) {
        try {
            // The name step creates no folder, so when only the earlier "Models" folder exists,
            // the "Dantrel" folder that is to receive it may still be absent.
            fileOperations.createDirectory(models.parent_path());
            fileOperations.moveItem(earlier, models);
            qCInfo(dataManagementLog) << "Moved the models of an earlier version into the "
                                         "models folder";
        } catch (const PlatformError& error) {
            failed(earlier, error);
        }
        return;
    }
    const std::optional<QList<FileOperations::DirectoryEntry>> entries =
        fileOperations.contentsOfDirectory(earlier);
    // Without a listing nothing shows that the folder is empty. Going on with no entries would
    // leave allMoved true and lead to its removal.
    if (!entries) {
        return;
    }
    // Decides whether the earlier folder may be removed. If it holds a.bin and b.bin and the
    // models folder already has b.bin, a.bin moves, b.bin stays, this turns false and the folder
    // is kept.
    bool allMoved = true;
    for (const FileOperations::DirectoryEntry& entry : *entries) {
        const fs::path destination = models / entry.path.filename();
        if (fileOperations.exists(destination)) {
            // The models folder has its own file of that name: the earlier
            // one stays where it is rather than replace it.
            qCInfo(dataManagementLog).noquote()
                << QStringLiteral("%1 stays: the models folder has a file of that name")
                       .arg(QString::fromStdString(entry.path.string()));
            allMoved = false;
            continue;
        }
        try {
            fileOperations.moveItem(entry.path, destination);
        } catch (const PlatformError& error) {
            failed(entry.path, error);
            allMoved = false;
        }
    }
    if (!allMoved) {
        return;
    }
    try {
        fileOperations.removeItem(earlier);
    } catch (const PlatformError& error) {
        failed(earlier, error);
    }
}

} // namespace

VelmoraDataLocations
VelmoraDataLocations::make(const fs::path& applicationSupportDirectory,
                           const std::shared_ptr<FileOperations>& fileOperations) {
    const fs::path velmoraDirectory =
        applicationSupportDirectory /
        migratedSupportDirectoryName(applicationSupportDirectory, *fileOperations);
    const fs::path modelsDirectory = velmoraDirectory / "Models";
    moveEarlierModels(applicationSupportDirectory / "Models", modelsDirectory, *fileOperations);
    // The values are matched to the members by position and all have the same type, so a swapped
    // pair would still compile; keep the order of the declaration.
    return VelmoraDataLocations{
        applicationSupportDirectory,
        velmoraDirectory,
        applicationSupportDirectory / "VelmoraHistory.store",
        velmoraDirectory / "Meetings",
        velmoraDirectory / "RetainedRecordings",
        modelsDirectory,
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
    // Appending with += extends the file name itself, giving "VelmoraHistory.store-wal"; the /
    // operator would name an entry inside a folder instead.
    writeAheadLog += "-wal";
    fs::path sharedMemory = historyStoreURL;
    sharedMemory += "-shm";
    return {historyStoreURL, writeAheadLog, sharedMemory};
}

} // namespace velmora
