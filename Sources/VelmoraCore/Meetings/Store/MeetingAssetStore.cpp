/*
 * Places meeting audio in folders derived from the meeting's UUID and the asset kind, and trims
 * those folders to a byte cap. Paths are worked out from the ids at each call, so no index has to
 * be loaded or kept in step. The cap comes from a function that is always set once a constructor
 * has finished. Enforcement only removes folders and reports the meetings concerned; their records
 * still list the files until the caller clears them.
 */
#include "MeetingAssetStore.h"

#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Meetings/Store/MeetingStorageLimitError.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Support/FolderSize.h"
#include "VelmoraCore/Support/GivenService.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>

namespace velmora {

namespace {

namespace fs = std::filesystem;

// A meeting folder the cap may count and delete.
struct CapCandidate {
    QUuid meetingID;
    fs::path folder;
    // Measured once while listing and subtracted from the total after deletion, so nothing is
    // measured twice.
    qint64 size = 0;
    // None sorts before every date: the folder counts as the oldest.
    std::optional<QDateTime> date;
    // Counts towards the total but is taken out before the deletion pass.
    bool isExcluded = false;
};

// A path's extension comes with its leading full stop, a typed one may not, so "wav" and ".wav"
// must give the same name. Inner full stops stay: ".tar.gz." becomes "tar.gz".
QString fileName(const QUuid& id, const QString& fileExtension) {
    QString extension = fileExtension;
    while (extension.startsWith(QLatin1Char('.'))) {
        extension.remove(0, 1);
    }
    while (extension.endsWith(QLatin1Char('.'))) {
        extension.chop(1);
    }
    const QString name = UUIDStringSupport::canonicalString(id);
    return extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
}

// A folder's modification time moves when entries directly inside it come or go, so it stands in
// for the age only when there is no creation date.
std::optional<QDateTime> folderDate(const FileOperations::DirectoryEntry& entry) {
    if (entry.creationDate) {
        return entry.creationDate;
    }
    if (entry.modificationTime) {
        const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
            entry.modificationTime->time_since_epoch());
        return QDateTime::fromMSecsSinceEpoch(milliseconds.count(), QTimeZone::utc());
    }
    return std::nullopt;
}

} // namespace

// The provider is set here, so the fixed default size next to it is not used by this store.
MeetingAssetStore::MeetingAssetStore(const AppPreferences& preferences,
                                     std::shared_ptr<FileOperations> fileOperations)
    : MeetingAssetStore(Options{.fileOperations = std::move(fileOperations),
                                .baseDirectory = std::nullopt,
                                .maxTotalSizeBytes = defaultMaxTotalSizeBytes,
                                .storageLimitBytesProvider = storageLimitSetting(preferences)}) {}

// The members are initialized in the order the class declares them. The default base folder is
// looked up with the member fileOperations_, not with the option, which has already been moved
// from; declaring the base folder first would break this.
MeetingAssetStore::MeetingAssetStore(Options options)
    : fileOperations_(
          givenHandle(std::move(options.fileOperations), "MeetingAssetStore", "file operations"))
    , baseDirectory_(options.baseDirectory ? *options.baseDirectory
                                           : defaultBaseDirectory(fileOperations_))
    , storageLimitBytesProvider_(std::move(options.storageLimitBytesProvider)) {
    // Calling an empty std::function throws, so a missing provider is replaced by one that returns
    // the fixed cap. Enforcement can then call it without a check. The cap is captured by value
    // because the options end with the constructor.
    if (!storageLimitBytesProvider_) {
        storageLimitBytesProvider_ = [cap = options.maxTotalSizeBytes] {
            return cap;
        };
    }
}

MeetingAssetStore::StorageLimitProvider
MeetingAssetStore::storageLimitSetting(const AppPreferences& preferences) {
    // The preferences are captured by copy, so the provider does not depend on the caller's
    // reference staying alive.
    return [preferences] {
        return preferences.meetingAssetStorageLimitBytes();
    };
}

fs::path
MeetingAssetStore::defaultBaseDirectory(const std::shared_ptr<FileOperations>& fileOperations) {
    return VelmoraDataLocations::make(VelmoraDataLocations::defaultApplicationSupportDirectory(),
                                      fileOperations)
        .meetingsDirectory;
}

fs::path MeetingAssetStore::meetingDirectory(const QUuid& meetingID) const {
    return baseDirectory_ / UUIDStringSupport::canonicalString(meetingID).toStdString();
}

fs::path MeetingAssetStore::directoryURL(const QUuid& meetingID, MeetingAssetKind kind) const {
    return meetingDirectory(meetingID) / toRawValue(kind).toStdString();
}

// The folder is created before the location is returned, so the caller can write there at once.
// Each call makes a new UUID, so two reservations for the same meeting and kind get different
// files.
fs::path MeetingAssetStore::reserveAssetURL(const QUuid& meetingID, MeetingAssetKind kind,
                                            const QString& fileExtension) const {
    const fs::path folder = directoryURL(meetingID, kind);
    fileOperations_->createDirectory(folder);
    return folder / fileName(QUuid::createUuid(), fileExtension).toStdString();
}

fs::path MeetingAssetStore::storeAsset(const fs::path& source, const QUuid& meetingID,
                                       MeetingAssetKind kind) const {
    const fs::path destination =
        reserveAssetURL(meetingID, kind, QString::fromStdString(source.extension().string()));
    if (fileOperations_->exists(destination)) {
        fileOperations_->removeItem(destination);
    }
    fileOperations_->copyItem(source, destination);
    return destination;
}

void MeetingAssetStore::deleteAssets(const QUuid& meetingID) const {
    const fs::path folder = meetingDirectory(meetingID);
    if (fileOperations_->exists(folder)) {
        fileOperations_->removeItem(folder);
    }
}

// Measures everything under the base folder, also entries that are not named by a UUID, so the
// result can be higher than the total that enforceStorageLimit compares with the cap.
qint64 MeetingAssetStore::currentDiskUsage() const {
    if (!fileOperations_->exists(baseDirectory_)) {
        return 0;
    }
    return FolderSize::visibleRegularFileBytes(baseDirectory_, *fileOperations_);
}

// Measures all meeting folders first, then deletes from the oldest on while the total is above the
// cap. With a cap of 100 and folders of 50, 40 and 30 from oldest to newest, the total is 120;
// deleting the first leaves 70, and the other two stay.
QList<QUuid> MeetingAssetStore::enforceStorageLimit(const QSet<QUuid>& excludingMeetingIDs) const {
    const std::optional<qint64> limit = storageLimitBytesProvider_();
    // A cap below 1 means no cap; taken literally, it would delete every meeting folder that is
    // not excluded.
    if (!limit || *limit < 1 || !fileOperations_->exists(baseDirectory_)) {
        return {};
    }
    const std::optional<QList<FileOperations::DirectoryEntry>> entries =
        fileOperations_->contentsOfDirectory(baseDirectory_);
    // A failed listing must not return an empty list, which would tell the caller that nothing had
    // to be deleted.
    if (!entries) {
        throw PlatformError(QStringLiteral("POSIX"), EIO,
                            QStringLiteral("Could not list “%1”")
                                .arg(QString::fromStdString(baseDirectory_.filename().string())));
    }

    QList<CapCandidate> candidates;
    qint64 total = 0;
    for (const FileOperations::DirectoryEntry& entry : *entries) {
        // Entries are read without following links, so a link to a folder
        // elsewhere is no folder here.
        if (entry.isHidden || !entry.attributesReadable || !entry.isDirectory) {
            continue;
        }
        const std::optional<QUuid> meetingID = UUIDStringSupport::uuidFromString(
            QString::fromStdString(entry.path.filename().string()));
        if (!meetingID) {
            continue;
        }
        const qint64 size = FolderSize::visibleRegularFileBytes(entry.path, *fileOperations_);
        total += size;
        // The path is kept as listed instead of being rebuilt from the id: a lower-case folder
        // name also parses, but the rebuilt upper-case one would miss it on a case-sensitive disk.
        candidates.append(CapCandidate{*meetingID, entry.path, size, folderDate(entry),
                                       excludingMeetingIDs.contains(*meetingID)});
    }
    if (total <= *limit) {
        return {};
    }

    // Done only after the total is complete, so excluded folders still use up the cap. With a cap
    // of 100, an excluded folder of 120 and another of 30, the other one is deleted and 120
    // remain.
    candidates.removeIf([](const CapCandidate& candidate) { return candidate.isExcluded; });
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CapCandidate& a, const CapCandidate& b) { return a.date < b.date; });
    QList<QUuid> deleted;
    for (const CapCandidate& candidate : candidates) {
        if (total <= *limit) {
            break;
        }
        try {
            fileOperations_->removeItem(candidate.folder);
        } catch (const PlatformError& error) {
            // Folders removed before the failure are gone for good, so their ids travel with the
            // error and the caller can still clear those records. The failing folder is not among
            // them, as an id is added only after its removal.
            throw MeetingStorageLimitError(error, deleted);
        }
        total -= candidate.size;
        deleted.append(candidate.meetingID);
    }
    return deleted;
}

} // namespace velmora
