#pragma once

#include "VelmoraCore/FileTranscription/WatchFolderQueuedFile.h"
#include "VelmoraCore/Support/FileOperations.h"

#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <filesystem>
#include <optional>

namespace velmora {

// Which entries of the watched folder one scan offers to the queue, and in
// what order.
//
// An entry is admitted when its extension, in any case, is one of the
// extensions file import accepts; its attributes can be read; it is a
// regular file (a link is not); and, when its modification time is known,
// that time lies at least settlingInterval before now. An entry modified
// more recently, or dated in the future, is still being written and waits
// for a later scan.
struct WatchFolderAdmission {
    using FileTime = FileOperations::FileTime;

    static constexpr std::chrono::nanoseconds settlingInterval = std::chrono::seconds(2);

    // The admitted entries in queue order: oldest modification date first,
    // equal dates by path; a stable order.
    QList<WatchFolderQueuedFile> candidates;
    // When the earliest entry left out only because it is still settling
    // will have settled; none when no entry is settling.
    std::optional<FileTime> nextSettledTime;

    // Admits the visible entries of one listing (hidden ones are skipped).
    static WatchFolderAdmission admit(const QList<FileOperations::DirectoryEntry>& entries,
                                      FileTime now);
    // The record of one entry, when it is admitted now.
    static std::optional<WatchFolderQueuedFile>
    queuedFile(const FileOperations::DirectoryEntry& entry, FileTime now);
    static bool hasAcceptedExtension(const std::filesystem::path& path);

    // The paths of the candidates.
    QSet<QString> candidatePaths() const;
};

} // namespace velmora
