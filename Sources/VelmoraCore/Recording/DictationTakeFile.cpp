/*
 * Names take files, recognises those names again and manages the small marker file beside a take.
 * newPath and beganAt are two halves of one format, so a change to either has to be matched in the
 * other. The marker's path is always derived from the take's path, which lets writing, checking
 * and removing it work without shared state.
 */
#include "DictationTakeFile.h"

#include <QDir>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace velmora::DictationTakeFile {

std::filesystem::path folder() {
    return std::filesystem::path(QDir::tempPath().toStdString());
}

std::filesystem::path newPath(const std::filesystem::path& folder, const QDateTime& begins) {
    const QString name = QStringLiteral("velmora_%1_%2.wav")
                             .arg(begins.toSecsSinceEpoch())
                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    return folder / name.toStdString();
}

std::optional<QDateTime> beganAt(const std::string& fileName) {
    // The limit of 12 digits keeps the number well within a 64-bit integer, so the conversion
    // below can't overflow. The anchored ".wav" ending also keeps display-closed notes from
    // passing as takes.
    static const QRegularExpression pattern(QStringLiteral(
        "^velmora_([0-9]{1,12})_([0-9A-Fa-f]{8}(?:-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12})"
        "\\.wav$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromStdString(fileName));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return QDateTime::fromSecsSinceEpoch(match.captured(1).toLongLong(), QTimeZone::utc());
}

std::filesystem::path displayClosedNote(const std::filesystem::path& take) {
    std::filesystem::path note = take;
    // Appends to the file name itself; the / operator would make a path inside the take instead.
    note += ".display-closed";
    return note;
}

void noteDisplayClosed(const std::filesystem::path& take) noexcept {
    try {
        // Built inside the try because it allocates, and an exception leaving a noexcept function
        // would end the program at once.
        const std::filesystem::path note = displayClosedNote(take);
        // Without O_EXCL an existing note opens normally, so a repeated call does no harm.
        // O_NOFOLLOW makes the open fail if the name is a symbolic link.
        const int descriptor =
            ::open(note.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    } catch (...) {
        // No memory for the name: the next launch says less, the take is kept.
    }
}

bool displayClosedDuring(const std::filesystem::path& take) {
    struct stat status {};
    const std::filesystem::path note = displayClosedNote(take);
    // lstat examines the name itself, so a link fails the regular-file test even if it points to
    // one.
    return ::lstat(note.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           status.st_uid == ::geteuid();
}

void forgetDisplayClosed(const std::filesystem::path& take) {
    std::error_code ignored;
    // The error_code form doesn't throw on file system errors, and most takes have no note to
    // remove.
    std::filesystem::remove(displayClosedNote(take), ignored);
}

} // namespace velmora::DictationTakeFile
