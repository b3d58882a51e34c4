#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

namespace velmora {

// The file-system calls of the library's data management, behind one
// interface so tests can make any of them fail. Each failing call throws
// PlatformError (domain "POSIX", the errno value, and a description naming
// the operation and the item's file name). The standard implementation is
// stateless and safe from any thread.
class FileOperations {
public:
    // A file-system time stamp to the nanosecond.
    using FileTime = std::chrono::sys_time<std::chrono::nanoseconds>;

    // One direct entry of a folder, with the values the listing could read.
    struct DirectoryEntry {
        std::filesystem::path path;
        bool isHidden = false;
        // False when the entry's attributes could not be read; the fields
        // below are then empty.
        bool attributesReadable = false;
        bool isRegularFile = false;
        bool isDirectory = false;
        std::optional<qint64> fileSize;
        // The birth time, else the modification time.
        std::optional<QDateTime> creationDate;
        // The time the content last changed, to the nanosecond.
        std::optional<FileTime> modificationTime;
    };

    FileOperations() = default;
    virtual ~FileOperations() = default;
    FileOperations(const FileOperations&) = delete;
    FileOperations& operator=(const FileOperations&) = delete;

    // Something (file, folder, link) exists at path; a dangling link too.
    virtual bool exists(const std::filesystem::path& path) const;
    // Creates the folder and any missing parents; nothing when it exists.
    virtual void createDirectory(const std::filesystem::path& path) const;
    // Removes a file, a link or a whole folder.
    virtual void removeItem(const std::filesystem::path& path) const;
    // Copies a file byte for byte; the destination must not exist.
    virtual void copyItem(const std::filesystem::path& source,
                          const std::filesystem::path& destination) const;
    // Renames within one file system.
    virtual void moveItem(const std::filesystem::path& source,
                          const std::filesystem::path& destination) const;
    // The attributes of one item (a link itself, not its target), or none
    // when they cannot be read.
    virtual std::optional<DirectoryEntry> attributesOfItem(const std::filesystem::path& path) const;
    // The folder's direct entries in listing order, or none when the folder
    // cannot be listed.
    virtual std::optional<QList<DirectoryEntry>>
    contentsOfDirectory(const std::filesystem::path& folder) const;

    // The real file system.
    static std::shared_ptr<FileOperations> standard();
};

} // namespace velmora
