/*
 * Rebuilds one displayable failure from the stored, possibly multi-line reason of a failed
 * meeting. Each non-blank line is read back separately, then sentences, details and the recovery
 * action are merged.
 */
#include "MeetingFailureMessage.h"

#include "VelmoraCore/Presentation/EngineFailureTable.h"

#include <QStringList>

namespace velmora::MeetingFailureMessage {

namespace {

// One line of a reason as the failure it reads back to.
RecordingFailure lineFailure(const QString& line) {
    // The engine table goes first; fromMessage takes just the lines it doesn't recognise.
    if (std::optional<RecordingFailure> engineFailure = EngineFailureTable::failure(line)) {
        return *engineFailure;
    }
    return RecordingFailure::fromMessage(line);
}

} // namespace

std::optional<RecordingFailure> failure(const MeetingCaptureRecord& meeting) {
    if (meeting.status() != MeetingCaptureStatus::failed || !meeting.failureReason) {
        return std::nullopt;
    }
    QStringList lines;
    for (const QString& line : meeting.failureReason->split(u'\n')) {
        if (!line.trimmed().isEmpty()) {
            lines.append(line.trimmed());
        }
    }
    if (lines.isEmpty()) {
        return std::nullopt;
    }
    QStringList messages;
    QStringList details;
    std::optional<RecordingRecoveryAction> action;
    for (const QString& line : lines) {
        const RecordingFailure read = lineFailure(line);
        // Two lines can read back to the same sentence, which is then said once. Their technical
        // details are all kept.
        if (!messages.contains(read.message())) {
            messages.append(read.message());
        }
        if (read.technicalDetail()) {
            details.append(*read.technicalDetail());
        }
        // The first line that offers an action decides it; later ones can't replace it.
        if (!action) {
            action = read.recoveryAction();
        }
    }
    RecordingFailure result = RecordingFailure::generic(messages.join(u' '), action);
    return details.isEmpty() ? result : result.withTechnicalDetail(details.join(u'\n'));
}

} // namespace velmora::MeetingFailureMessage
