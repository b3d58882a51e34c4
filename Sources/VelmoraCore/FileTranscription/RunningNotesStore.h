#pragma once

#include "VelmoraCore/FileTranscription/RunningNotesFormat.h"
#include "VelmoraCore/Support/FileOperations.h"

#include <QDateTime>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// Appends each finished transcript, stamped with the local date and minute,
// to one growing plain-text or Markdown file. Only writes: an existing file
// is opened for appending and never read or rewritten; a new file is written
// whole, atomically. Holds no lock; callers use it from the main thread.
class RunningNotesStore {
public:
    using Now = std::function<QDateTime()>;

    // The application's store, as the composition root built it.
    static RunningNotesStore& shared();

    // notesDirectory: the folder of the default file (defaultNotesDirectory()
    // when absent); now: the time of each entry (the current time when
    // empty).
    explicit RunningNotesStore(std::shared_ptr<FileOperations> fileOperations,
                               std::optional<std::filesystem::path> notesDirectory = std::nullopt,
                               Now now = {});

    // "RunningNotes" in the application's own folder of the current data
    // locations, resolved through fileOperations.
    static std::filesystem::path
    defaultNotesDirectory(const std::shared_ptr<FileOperations>& fileOperations);

    const std::filesystem::path& notesDirectory() const { return notesDirectory_; }

    // notesDirectory/"Running Notes.md" or "Running Notes.txt".
    std::filesystem::path defaultFileURL(RunningNotesFormat format) const;
    // filePath as given (not trimmed) when present and not empty, else the
    // default file of the format.
    std::filesystem::path resolvedFileURL(const std::optional<QString>& filePath,
                                          RunningNotesFormat format) const;

    // The entry for text (trimmed) at time: "[2025-03-04 09:07]\nHello" for
    // text, "## 2025-03-04 09:07\n\nHello" for Markdown, then "\n\n---\n\n".
    // The time is written in local time.
    static QByteArray entry(const QString& text, RunningNotesFormat format, const QDateTime& time);

    // Appends the entry to the resolved file, creating its folder chain, and
    // returns the file. Throws PlatformError when a folder cannot be created
    // or the file cannot be opened or written; nothing is logged.
    std::filesystem::path append(const QString& text, const std::optional<QString>& filePath,
                                 RunningNotesFormat format) const;

private:
    std::shared_ptr<FileOperations> fileOperations_;
    std::filesystem::path notesDirectory_;
    Now now_;
};

} // namespace velmora
