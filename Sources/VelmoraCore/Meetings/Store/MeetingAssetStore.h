#pragma once

#include "VelmoraCore/Library/Meetings/MeetingAssetKind.h"
#include "VelmoraCore/Support/FileOperations.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class AppPreferences;

// The audio files of meetings on disk. Each meeting has a folder of its own
// under the base folder, named by its upper-case UUID, with one folder per
// asset kind (the kind's raw value) holding files named by fresh upper-case
// UUIDs:
//
//     <base>/<MEETING-UUID>/<kind>/<FILE-UUID>.<extension>
//
// The store keeps no metadata: a meeting record's asset list says which
// files are its own. Besides handing out locations and copying files in, it
// measures the folders and keeps them under a storage cap by deleting whole
// meeting folders, oldest first. It holds no state and takes no lock; every
// call is a synchronous file-system call on the caller's thread. Links are
// never followed: nothing outside the base folder is measured or removed.
class MeetingAssetStore {
public:
    // The cap in bytes, asked anew at every enforcement; none means no cap.
    using StorageLimitProvider = std::function<std::optional<qint64>()>;

    static constexpr qint64 defaultMaxTotalSizeBytes = 10'000'000'000;

    struct Options {
        // Required.
        std::shared_ptr<FileOperations> fileOperations;
        // The meetings folder of the data locations when none.
        std::optional<std::filesystem::path> baseDirectory;
        // The cap when no provider is given (none: no cap).
        std::optional<qint64> maxTotalSizeBytes = defaultMaxTotalSizeBytes;
        // maxTotalSizeBytes when empty.
        StorageLimitProvider storageLimitBytesProvider;
    };

    // The application's store: the meetings folder of the data locations,
    // capped by the preferences' setting (storageLimitSetting).
    MeetingAssetStore(const AppPreferences& preferences,
                      std::shared_ptr<FileOperations> fileOperations);
    explicit MeetingAssetStore(Options options);

    // The "meetingAssetsStorageLimitMB" setting of preferences, read at each
    // enforcement, in decimal megabytes (10000 is 10,000,000,000 bytes; 0 or
    // less, or a value too large for 64 bits, is no cap).
    static StorageLimitProvider storageLimitSetting(const AppPreferences& preferences);

    // The meetings folder of the current user's data locations.
    static std::filesystem::path
    defaultBaseDirectory(const std::shared_ptr<FileOperations>& fileOperations);

    const std::filesystem::path& baseDirectory() const { return baseDirectory_; }

    // Creates <base>/<meeting>/<kind> (with missing parents) and returns a
    // new file location in it; the file itself is not created. Full stops
    // are stripped from both ends of the extension; when nothing is left,
    // the file name is the bare UUID. Throws PlatformError when the folder
    // cannot be created.
    std::filesystem::path reserveAssetURL(const QUuid& meetingID, MeetingAssetKind kind,
                                          const QString& fileExtension) const;
    // <base>/<meeting>/<kind>, without touching the disk.
    std::filesystem::path directoryURL(const QUuid& meetingID, MeetingAssetKind kind) const;
    // Copies (never moves) the source to a location reserved with the
    // source's extension and returns it. Throws PlatformError.
    std::filesystem::path storeAsset(const std::filesystem::path& source, const QUuid& meetingID,
                                     MeetingAssetKind kind) const;
    // Removes the meeting's whole folder; a missing folder is no error.
    // Throws PlatformError when the removal fails.
    void deleteAssets(const QUuid& meetingID) const;
    // The visible regular files under the base folder, every entry counted;
    // 0 when it is missing or cannot be listed.
    qint64 currentDiskUsage() const;
    // Deletes whole meeting folders, oldest first, until the meeting folders
    // together fit the cap (a total equal to the cap fits), and returns the
    // meetings whose folders it deleted, in deletion order. Only folders
    // directly under the base folder whose names are UUIDs (either letter
    // case) count; the folders of excluded meetings count but are never
    // deleted, so the total may stay above the cap. Age is the folder's
    // creation date, else its modification date; a folder with neither is
    // the oldest; equal ages keep listing order. Throws PlatformError when
    // the base folder cannot be listed, and MeetingStorageLimitError, which
    // names the folders already deleted, when a folder cannot be removed.
    QList<QUuid> enforceStorageLimit(const QSet<QUuid>& excludingMeetingIDs = {}) const;

private:
    std::filesystem::path meetingDirectory(const QUuid& meetingID) const;

    std::shared_ptr<FileOperations> fileOperations_;
    std::filesystem::path baseDirectory_;
    StorageLimitProvider storageLimitBytesProvider_;
};

} // namespace velmora
