/*
 * Does file-system work through std::filesystem's error-code overloads and statx, so a failure
 * arrives as a value to act on. The calls that change something turn it into a PlatformError
 * through one helper, while the calls that look something up answer false or none. Single lookups
 * and folder listings fill their entries through the same function, so both describe an item
 * alike.
 */
#include "FileOperations.h"

#include "VelmoraCore/Support/PlatformError.h"

#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>

#include <system_error>

namespace velmora {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void throwFailure(const char* operation, const fs::path& path,
                               const std::error_code& error) {
    throw PlatformError(QStringLiteral("POSIX"), error.value(),
                        QStringLiteral("Could not %1 “%2”: %3")
                            .arg(QLatin1String(operation),
                                 QString::fromStdString(path.filename().string()),
                                 QString::fromStdString(error.message())));
}

QDateTime dateFromTimestamp(const struct statx_timestamp& timestamp) {
    // Made once: building a time zone takes a lock, and a listing dates
    // every entry.
    static const QTimeZone utc = QTimeZone::utc();
    // The nanoseconds are cut to whole milliseconds: 5 s and 1,999,999 ns give 5001 ms.
    // fileTimeFromTimestamp keeps the full precision.
    return QDateTime::fromMSecsSinceEpoch(
        qint64(timestamp.tv_sec) * 1000 + qint64(timestamp.tv_nsec) / 1'000'000, utc);
}

FileOperations::FileTime fileTimeFromTimestamp(const struct statx_timestamp& timestamp) {
    return FileOperations::FileTime(std::chrono::seconds(timestamp.tv_sec) +
                                    std::chrono::nanoseconds(timestamp.tv_nsec));
}

FileOperations::DirectoryEntry describe(const fs::path& path) {
    FileOperations::DirectoryEntry entry;
    entry.path = path;
    entry.isHidden = path.filename().string().starts_with('.');
    struct statx attributes {};
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW,
              STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME, &attributes) != 0) {
        // The path and the hidden flag are already set, so a listing still shows an entry whose
        // attributes cannot be read; attributesOfItem turns this into none.
        return entry;
    }
    entry.attributesReadable = true;
    entry.isRegularFile = S_ISREG(attributes.stx_mode);
    entry.isDirectory = S_ISDIR(attributes.stx_mode);
    // statx can succeed without supplying every field asked for. stx_mask tells which ones it
    // filled, so an absent size stays none and is not taken for 0.
    if ((attributes.stx_mask & STATX_SIZE) != 0) {
        entry.fileSize = qint64(attributes.stx_size);
    }
    // Some file systems record no birth time, hence the fallback.
    if ((attributes.stx_mask & STATX_BTIME) != 0) {
        entry.creationDate = dateFromTimestamp(attributes.stx_btime);
    } else if ((attributes.stx_mask & STATX_MTIME) != 0) {
        entry.creationDate = dateFromTimestamp(attributes.stx_mtime);
    }
    if ((attributes.stx_mask & STATX_MTIME) != 0) {
        entry.modificationTime = fileTimeFromTimestamp(attributes.stx_mtime);
    }
    return entry;
}

} // namespace

bool FileOperations::exists(const fs::path& path) const {
    std::error_code error;
    // An item that cannot be looked up, for instance for lack of permission on a parent folder,
    // counts as not existing.
    return fs::exists(fs::symlink_status(path, error));
}

void FileOperations::createDirectory(const fs::path& path) const {
    std::error_code error;
    fs::create_directories(path, error);
    if (error) {
        throwFailure("create the folder", path, error);
    }
}

void FileOperations::removeItem(const fs::path& path) const {
    std::error_code error;
    // A path that is already gone is no error to remove_all. A failure partway can leave a folder
    // partly emptied.
    fs::remove_all(path, error);
    if (error) {
        throwFailure("remove", path, error);
    }
}

void FileOperations::copyItem(const fs::path& source, const fs::path& destination) const {
    std::error_code error;
    // With copy_options::none an existing destination is an error and is not overwritten.
    fs::copy_file(source, destination, fs::copy_options::none, error);
    if (error) {
        throwFailure("copy", source, error);
    }
}

void FileOperations::moveItem(const fs::path& source, const fs::path& destination) const {
    std::error_code error;
    // Unlike copyItem, a rename replaces an existing destination file. Between file systems it
    // fails, and nothing here falls back to copying.
    fs::rename(source, destination, error);
    if (error) {
        throwFailure("move", source, error);
    }
}

std::optional<FileOperations::DirectoryEntry>
FileOperations::attributesOfItem(const fs::path& path) const {
    DirectoryEntry entry = describe(path);
    if (!entry.attributesReadable) {
        return std::nullopt;
    }
    return entry;
}

std::optional<QList<FileOperations::DirectoryEntry>>
FileOperations::contentsOfDirectory(const fs::path& folder) const {
    std::error_code error;
    fs::directory_iterator iterator(folder, error);
    // None is for a folder that cannot be opened; an error while stepping through it ends the
    // listing with the entries gathered so far.
    if (error) {
        return std::nullopt;
    }
    QList<DirectoryEntry> entries;
    for (const fs::directory_iterator end; iterator != end; iterator.increment(error)) {
        if (error) {
            break;
        }
        entries.append(describe(iterator->path()));
    }
    return entries;
}

std::shared_ptr<FileOperations> FileOperations::standard() {
    static const auto instance = std::make_shared<FileOperations>();
    return instance;
}

} // namespace velmora
