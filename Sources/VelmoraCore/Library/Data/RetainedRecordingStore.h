#pragma once

#include "VelmoraCore/Support/FileOperations.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// Durable copies of dictation and file audio, kept so library items can be
// played back and transcribed again. Each copy is named by a fresh
// upper-case UUID plus the source's extension ("wav" when it has none);
// that name is what a library record keeps as its audio identifier. The
// folder is flat and is the whole state: every call reads it afresh. After
// each copy the oldest files are deleted until the folder fits under the
// cap. Main thread only.
class RetainedRecordingStore {
public:
    // The current cap in bytes; none or a value of 0 or less means no cap.
    using StorageLimitProvider = std::function<std::optional<qint64>()>;

    // The application's store: the retained-recordings folder of the data
    // locations, capped by the "retainedRecordingsStorageLimitMB" setting
    // (decimal megabytes; 0 or less for no cap), read at every enforcement.
    static std::shared_ptr<RetainedRecordingStore> shared();

    RetainedRecordingStore(std::shared_ptr<FileOperations> fileOperations,
                           std::filesystem::path baseDirectory,
                           StorageLimitProvider storageLimitBytesProvider);

    // A setting in megabytes as a byte count: value × 1,000,000, none for 0
    // or less; values beyond what 64 bits hold stop at the largest count.
    static std::optional<qint64> bytesForMegabytes(qint64 megabytes);

    const std::filesystem::path& baseDirectory() const { return baseDirectory_; }
    std::optional<qint64> maxTotalSizeBytes() const;

    // Copies the file into the folder under a new identifier, enforces the
    // cap (which may delete the new copy itself when it alone exceeds it)
    // and returns the identifier. Throws PlatformError when the folder
    // cannot be created or the file cannot be copied; nothing is pruned
    // then.
    QString retainRecording(const std::filesystem::path& source);
    // The file of an identifier; it may not exist.
    std::filesystem::path url(const QString& identifier) const;
    // Removes the identifier's file if there is one; a failure is logged.
    void deleteRecording(const QString& identifier);
    // The total size of the folder's visible files; 0 when it cannot be
    // listed.
    qint64 currentDiskUsage() const;
    // Deletes the oldest files (files without a creation date first) until
    // the folder's visible files fit under the cap, and returns the deleted
    // identifiers in deletion order. A file that cannot be deleted is
    // logged and skipped.
    QStringList enforceStorageLimit();

private:
    std::shared_ptr<FileOperations> fileOperations_;
    std::filesystem::path baseDirectory_;
    StorageLimitProvider storageLimitBytesProvider_;
};

} // namespace velmora
