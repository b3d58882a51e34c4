/*
 * Turns recordings left behind in a folder into failed records of the library. recoverTakes lists
 * the candidates by name, drops those that are not plain files of this user, and hands each
 * remaining one to recoverTake. That function checks and repairs the header, keeps a copy of the
 * audio, adds the record and only then deletes the original, so a failure before that point leaves
 * the take for another attempt. Results come back as counts, and the reasons for leaving a take go
 * to the log.
 */
#include "InterruptedTakeRecovery.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Audio/Files/WavFileHeader.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Platform/Audio/SoundFileWriter.h"
#include "VelmoraCore/Presentation/FailedRecordMessage.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"
#include "VelmoraCore/Recording/DictationTakeFile.h"

#include <QLoggingCategory>

#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <system_error>
#include <vector>

namespace velmora::InterruptedTakeRecovery {

namespace {

Q_LOGGING_CATEGORY(interruptedTakeLog, "com.dantrel.InterruptedTakes")

namespace fs = std::filesystem;

// The outcome of one take; recoverTakes adds it to the Outcome counter of the same name.
enum class TakeResult { recovered, discarded, left };

QString nameOf(const fs::path& take) {
    return QString::fromStdString(take.filename().string());
}

// A file of this user's own, not a link nor anything but a plain file: the
// temporary folder is shared with everyone.
bool isOwnRegularFile(const fs::path& file) {
    // lstat does not follow a link, so a link to a regular file fails S_ISREG here, where stat
    // would have let it through.
    struct stat status {};
    return ::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           status.st_uid == ::geteuid();
}

// Logs the reason and returns left, so that callers can give up in one statement.
TakeResult leave(const fs::path& take, const QString& reason) {
    qCWarning(interruptedTakeLog).noquote()
        << QStringLiteral("Interrupted take %1 left in place: %2").arg(nameOf(take), reason);
    return TakeResult::left;
}

// Makes the header declare the frames the take holds; false (logged) when it
// cannot.
bool repairIfNeeded(const fs::path& take, WavFileHeader& header) {
    // A take without frames skips the repair, since recoverTake deletes it right afterwards.
    if (!header.needsRepair() || header.heldFrames() == 0) {
        return true;
    }
    qCInfo(interruptedTakeLog).noquote()
        << QStringLiteral("Repairing the header of %1 (%2 of %3 frames declared)")
               .arg(nameOf(take))
               .arg(header.declaredFrames())
               .arg(header.heldFrames());
    try {
        // The caller's header is replaced by the repaired one, so the frame count and length used
        // later describe the repaired file. When repair throws, the caller's header keeps its old
        // value.
        header = WavFileHeader::repair(take, header);
        return true;
    } catch (const std::exception& error) {
        leave(take, QStringLiteral("the header cannot be repaired: %1")
                        .arg(QString::fromUtf8(error.what())));
        return false;
    }
}

void removeTake(const fs::path& take) {
    std::error_code error;
    fs::remove(take, error);
    if (error) {
        qCCritical(interruptedTakeLog).noquote()
            << QStringLiteral("Failed to remove interrupted take %1: %2")
                   .arg(nameOf(take), QString::fromStdString(error.message()));
        // The note about the closed display stays as long as the file does; forgetting it here
        // would make a later run report stoppedMessage instead.
        return;
    }
    DictationTakeFile::forgetDisplayClosed(take);
}

TakeResult recoverTake(const fs::path& take, const QDateTime& began, const Services& services,
                       const RecordNames& names) {
    // Must come before any reading or repair: a take still open in a writer would otherwise have
    // its header rewritten and its file deleted during the recording.
    if (SoundFileWriter::isBeingWritten(take)) {
        return leave(take, QStringLiteral("it is still being recorded"));
    }
    std::optional<WavFileHeader> header = WavFileHeader::read(take);
    if (!header) {
        return leave(take, QStringLiteral("it is no readable recording"));
    }
    if (!repairIfNeeded(take, *header)) {
        return TakeResult::left;
    }
    // Held frames count here, not declared ones: a header declaring 0 frames over a file that
    // holds 48000 is repaired and recovered, not discarded.
    if (header->heldFrames() == 0) {
        qCInfo(interruptedTakeLog).noquote()
            << QStringLiteral("Removing interrupted take %1: it holds no audio").arg(nameOf(take));
        removeTake(take);
        return TakeResult::discarded;
    }
    QString identifier;
    try {
        // The copy is made before the record because the record needs its identifier.
        identifier = services.retainedRecordings.retainRecording(take);
    } catch (const std::exception& error) {
        return leave(
            take,
            QStringLiteral("its audio cannot be kept: %1").arg(QString::fromUtf8(error.what())));
    }
    // The note beside the take is read here, before removeTake clears it.
    const RecordingFailure failure = RecordingFailure::generic(
        DictationTakeFile::displayClosedDuring(take) ? displayClosedMessage : stoppedMessage,
        std::nullopt);
    if (!services.history.addFailedRecord(FailedRecordMessage::make(failure), std::nullopt,
                                          header->heldSeconds(), names.backend, names.modelName,
                                          identifier, names.modeName, began)) {
        // Without a record nothing would refer to the copy, and the next attempt would add
        // another, so it is deleted while the original take stays.
        services.retainedRecordings.deleteRecording(identifier);
        return leave(take, QStringLiteral("the library cannot record it"));
    }
    qCInfo(interruptedTakeLog).noquote()
        << QStringLiteral("Recovered interrupted take %1 (%2 s) as %3")
               .arg(nameOf(take))
               .arg(header->heldSeconds(), 0, 'f', 2)
               .arg(identifier);
    removeTake(take);
    return TakeResult::recovered;
}

} // namespace

const QString displayClosedMessage =
    QStringLiteral("Interrupted — the display closed while you were recording");
const QString stoppedMessage = QStringLiteral("Interrupted — ") + AppBranding::displayName +
                               QStringLiteral(" stopped while you were recording");

Outcome recoverTakes(const fs::path& folder, const Services& services, const RecordNames& names) {
    // The folder's takes first, so that none is read while the folder changes.
    std::vector<fs::path> takes;
    std::error_code error;
    // The error_code overloads keep a missing or unreadable folder from throwing: the loop then
    // does not run and the counts stay 0. An error midway ends the listing, and the takes found so
    // far are still handled.
    for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
        if (DictationTakeFile::isTakeName(entry->path().filename())) {
            takes.push_back(entry->path());
        }
    }
    Outcome outcome;
    for (const fs::path& take : takes) {
        const std::optional<QDateTime> began = DictationTakeFile::beganAt(take.filename());
        // Entries skipped here appear in no counter: of four matching names, one of them a link,
        // at most three are counted.
        if (!began || !isOwnRegularFile(take)) {
            continue;
        }
        switch (recoverTake(take, *began, services, names)) {
        case TakeResult::recovered:
            ++outcome.recovered;
            break;
        case TakeResult::discarded:
            ++outcome.discarded;
            break;
        case TakeResult::left:
            ++outcome.left;
            break;
        }
    }
    return outcome;
}

} // namespace velmora::InterruptedTakeRecovery
