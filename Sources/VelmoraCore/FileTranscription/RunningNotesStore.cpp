#include "RunningNotesStore.h"

#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora {

namespace {

namespace fs = std::filesystem;

const QString timestampFormat = QStringLiteral("yyyy-MM-dd HH:mm");
const QString separator = QStringLiteral("\n\n---\n\n");

[[noreturn]] void throwPosixFailure(const char* operation, const fs::path& file, int code) {
    throw PlatformError(QStringLiteral("POSIX"), code,
                        QStringLiteral("Could not %1 “%2”: %3")
                            .arg(QLatin1String(operation),
                                 QString::fromStdString(file.filename().string()),
                                 QString::fromUtf8(std::strerror(code))));
}

// Closes on every way out; a failure to close is ignored.
class AppendHandle {
public:
    explicit AppendHandle(const fs::path& file)
        : descriptor_(::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)) {
        if (descriptor_ < 0) {
            throwPosixFailure("open", file, errno);
        }
    }
    ~AppendHandle() { ::close(descriptor_); }
    AppendHandle(const AppendHandle&) = delete;
    AppendHandle& operator=(const AppendHandle&) = delete;

    void write(const QByteArray& bytes, const fs::path& file) const {
        qsizetype written = 0;
        while (written < bytes.size()) {
            const ssize_t count = ::write(descriptor_, bytes.constData() + written,
                                          std::size_t(bytes.size() - written));
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throwPosixFailure("write", file, errno);
            }
            written += count;
        }
    }

private:
    int descriptor_;
};

void appendToExistingFile(const fs::path& file, const QByteArray& bytes) {
    const AppendHandle handle(file);
    handle.write(bytes, file);
}

[[noreturn]] void throwSaveFailure(const QSaveFile& saveFile, const fs::path& file) {
    throw PlatformError(
        QStringLiteral("QFileDevice"), int(saveFile.error()),
        QStringLiteral("Could not write “%1”: %2")
            .arg(QString::fromStdString(file.filename().string()), saveFile.errorString()));
}

void writeNewFileAtomically(const fs::path& file, const QByteArray& bytes) {
    QSaveFile saveFile(QString::fromStdString(file.string()));
    if (!saveFile.open(QIODevice::WriteOnly)) {
        throwSaveFailure(saveFile, file);
    }
    if (saveFile.write(bytes) != bytes.size()) {
        throwSaveFailure(saveFile, file);
    }
    if (!saveFile.commit()) {
        throwSaveFailure(saveFile, file);
    }
}

} // namespace

RunningNotesStore& RunningNotesStore::shared() {
    return RootInstance<RunningNotesStore>::installed("RunningNotesStore");
}

RunningNotesStore::RunningNotesStore(std::shared_ptr<FileOperations> fileOperations,
                                     std::optional<fs::path> notesDirectory, Now now)
    : fileOperations_(std::move(fileOperations))
    , notesDirectory_(notesDirectory ? std::move(*notesDirectory)
                                     : defaultNotesDirectory(fileOperations_))
    , now_(now ? std::move(now) : Now([] { return QDateTime::currentDateTime(); })) {}

fs::path
RunningNotesStore::defaultNotesDirectory(const std::shared_ptr<FileOperations>& fileOperations) {
    return VelmoraDataLocations::resolve(fileOperations).velmoraDirectory / "RunningNotes";
}

fs::path RunningNotesStore::defaultFileURL(RunningNotesFormat format) const {
    return notesDirectory_ / ("Running Notes." + fileExtension(format).toStdString());
}

fs::path RunningNotesStore::resolvedFileURL(const std::optional<QString>& filePath,
                                            RunningNotesFormat format) const {
    if (filePath && !filePath->isEmpty()) {
        return fs::path(filePath->toStdString());
    }
    return defaultFileURL(format);
}

QByteArray RunningNotesStore::entry(const QString& text, RunningNotesFormat format,
                                    const QDateTime& time) {
    const QString timestamp = time.toLocalTime().toString(timestampFormat);
    const QString body = text.trimmed();
    switch (format) {
    case RunningNotesFormat::text:
        return (QStringLiteral("[") + timestamp + QStringLiteral("]\n") + body + separator)
            .toUtf8();
    case RunningNotesFormat::markdown:
        return (QStringLiteral("## ") + timestamp + QStringLiteral("\n\n") + body + separator)
            .toUtf8();
    }
    Q_UNREACHABLE();
    return {};
}

fs::path RunningNotesStore::append(const QString& text, const std::optional<QString>& filePath,
                                   RunningNotesFormat format) const {
    const fs::path file = resolvedFileURL(filePath, format);
    const QByteArray bytes = entry(text, format, now_());
    if (file.has_parent_path()) {
        fileOperations_->createDirectory(file.parent_path());
    }
    if (fileOperations_->exists(file)) {
        appendToExistingFile(file, bytes);
    } else {
        writeNewFileAtomically(file, bytes);
    }
    return file;
}

} // namespace velmora
