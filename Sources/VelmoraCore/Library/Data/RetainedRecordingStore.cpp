/*
 * Keeps audio copies in one flat folder and prunes that folder by total size. A copy is named in
 * retainRecording, placed through url() and followed at once by enforceStorageLimit, which takes
 * the cap from the provider and lists the folder again. No index is held in memory, so the file
 * name is the only link between an identifier and its audio, and files added or removed by other
 * means count at the next call.
 */
#include "RetainedRecordingStore.h"

#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(retainedRecordingLog, "com.dantrel.RetainedRecordingStore")

namespace fs = std::filesystem;

// A listing entry as pruning saw it; the size subtracted after a deletion is the same one that was
// added to the total.
struct SizedFile {
    fs::path path;
    qint64 size = 0;
    // Entries without a date sort first.
    std::optional<QDateTime> created;
};

QString fileName(const fs::path& path) {
    return QString::fromStdString(path.filename().string());
}

} // namespace

std::shared_ptr<RetainedRecordingStore> RetainedRecordingStore::shared() {
    return RootInstance<std::shared_ptr<RetainedRecordingStore>>::installed(
        "RetainedRecordingStore");
}

RetainedRecordingStore::RetainedRecordingStore(std::shared_ptr<FileOperations> fileOperations,
                                               fs::path baseDirectory,
                                               StorageLimitProvider storageLimitBytesProvider)
    : fileOperations_(std::move(fileOperations))
    , baseDirectory_(std::move(baseDirectory))
    , storageLimitBytesProvider_(std::move(storageLimitBytesProvider)) {}

std::optional<qint64> RetainedRecordingStore::bytesForMegabytes(qint64 megabytes) {
    constexpr qint64 bytesPerMegabyte = 1'000'000;
    if (megabytes <= 0) {
        return std::nullopt;
    }
    // Tested by division because the product itself could overflow, which is undefined for signed
    // integers. 9,223,372,036,854 MB still multiplies; one more returns the largest count.
    if (megabytes > std::numeric_limits<qint64>::max() / bytesPerMegabyte) {
        return std::numeric_limits<qint64>::max();
    }
    return megabytes * bytesPerMegabyte;
}

// Calling an empty std::function throws, so a store built without a provider is treated as having
// no cap.
std::optional<qint64> RetainedRecordingStore::maxTotalSizeBytes() const {
    return storageLimitBytesProvider_ ? storageLimitBytesProvider_() : std::nullopt;
}

QString RetainedRecordingStore::retainRecording(const fs::path& source) {
    fileOperations_->createDirectory(baseDirectory_);
    // extension() includes the dot: "talk.m4a" gives ".m4a" and is cut to "m4a", while "talk."
    // gives a lone "." and falls back to "wav".
    const std::string sourceExtension = source.extension().string();
    const QString extension = sourceExtension.size() > 1
                                  ? QString::fromStdString(sourceExtension.substr(1))
                                  : QStringLiteral("wav");
    const QString identifier =
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u'.' + extension;
    const fs::path destination = url(identifier);
    if (fileOperations_->exists(destination)) {
        fileOperations_->removeItem(destination);
    }
    fileOperations_->copyItem(source, destination);
    // Runs after the copy so the new file counts toward the total. The list of deleted identifiers
    // is dropped here, and the identifier returned below may be among them.
    enforceStorageLimit();
    return identifier;
}

fs::path RetainedRecordingStore::url(const QString& identifier) const {
    return baseDirectory_ / identifier.toStdString();
}

void RetainedRecordingStore::deleteRecording(const QString& identifier) {
    const fs::path file = url(identifier);
    // A file that is already gone is a normal outcome and is not logged as a failure.
    if (!fileOperations_->exists(file)) {
        return;
    }
    try {
        fileOperations_->removeItem(file);
    } catch (const PlatformError& error) {
        qCCritical(retainedRecordingLog).noquote()
            << QStringLiteral("Failed to remove retained recording %1: %2")
                   .arg(identifier, error.description());
    }
}

qint64 RetainedRecordingStore::currentDiskUsage() const {
    const std::optional<QList<FileOperations::DirectoryEntry>> entries =
        fileOperations_->contentsOfDirectory(baseDirectory_);
    qint64 total = 0;
    for (const FileOperations::DirectoryEntry& entry :
         entries.value_or(QList<FileOperations::DirectoryEntry>())) {
        if (!entry.isHidden) {
            total += entry.fileSize.value_or(0);
        }
    }
    return total;
}

QStringList RetainedRecordingStore::enforceStorageLimit() {
    // Read once, so a setting changed during the pass cannot move the target halfway. Without the
    // test for 0 or less, a cap of 0 would empty the folder.
    const std::optional<qint64> cap = maxTotalSizeBytes();
    if (!cap || *cap <= 0) {
        return {};
    }
    const std::optional<QList<FileOperations::DirectoryEntry>> entries =
        fileOperations_->contentsOfDirectory(baseDirectory_);
    if (!entries) {
        return {};
    }
    QList<SizedFile> files;
    qint64 total = 0;
    for (const FileOperations::DirectoryEntry& entry : *entries) {
        // Skipped entries are neither counted nor deleted.
        if (entry.isHidden || !entry.attributesReadable) {
            continue;
        }
        const qint64 size = entry.fileSize.value_or(0);
        files.append(SizedFile{entry.path, size, entry.creationDate});
        total += size;
    }
    if (total <= *cap) {
        return {};
    }
    // An empty optional compares less than any date, which puts undated files first; the stable
    // sort leaves files with equal dates in listing order.
    std::stable_sort(files.begin(), files.end(),
                     [](const SizedFile& a, const SizedFile& b) { return a.created < b.created; });
    QStringList deleted;
    // With a cap of 80 MB and files of 40, 30 and 50 MB from oldest to newest, the total of 120
    // drops to 80 after the first deletion and the loop stops, since exactly the cap is allowed.
    for (const SizedFile& file : files) {
        if (total <= *cap) {
            break;
        }
        try {
            fileOperations_->removeItem(file.path);
        } catch (const PlatformError& error) {
            qCCritical(retainedRecordingLog).noquote()
                << QStringLiteral("Failed to auto-delete recording: %1").arg(error.description());
            // The total stays as it was, so newer files are deleted to make up for the one that
            // remains.
            continue;
        }
        total -= file.size;
        deleted.append(fileName(file.path));
        qCInfo(retainedRecordingLog).noquote()
            << QStringLiteral("Auto-deleted old recording: %1 (%2 KB)")
                   .arg(fileName(file.path))
                   .arg(file.size / 1000);
    }
    return deleted;
}

} // namespace velmora
