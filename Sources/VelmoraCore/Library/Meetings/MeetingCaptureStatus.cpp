/*
 * Translates a meeting's status to and from the text a record stores; a new status needs both a
 * case in the switch and an entry in allMeetingCaptureStatuses.
 */
#include "MeetingCaptureStatus.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(MeetingCaptureStatus value) {
    switch (value) {
    case MeetingCaptureStatus::draft:
        return QStringLiteral("draft");
    case MeetingCaptureStatus::recording:
        return QStringLiteral("recording");
    case MeetingCaptureStatus::captured:
        return QStringLiteral("captured");
    case MeetingCaptureStatus::processing:
        return QStringLiteral("processing");
    case MeetingCaptureStatus::transcribing:
        return QStringLiteral("transcribing");
    case MeetingCaptureStatus::summarizing:
        return QStringLiteral("summarizing");
    case MeetingCaptureStatus::ready:
        return QStringLiteral("ready");
    case MeetingCaptureStatus::failed:
        return QStringLiteral("failed");
    }
    // Every enumerator returns above. Only a number cast to the enum could get here, and that is
    // undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

std::optional<MeetingCaptureStatus> meetingCaptureStatusFromRawValue(const QString& rawValue) {
    // An unknown text is no error at this level; MeetingCaptureRecord::status turns the missing
    // value into draft.
    return enumFromRawValue(allMeetingCaptureStatuses, rawValue);
}

} // namespace velmora
