/*
 * Totals the meetings it is handed by walking the list anew on each call; no running totals are
 * kept, so the results depend on that list alone.
 */
#include "MeetingsWorkspaceStatistics.h"

namespace velmora::MeetingsWorkspaceStatistics {

QString totalMeetingMinutesLabel(const QList<MeetingCaptureRecord>& meetings) {
    // Summed in milliseconds and divided once at the end, so part minutes add up: two meetings of
    // 90 seconds give 3 minutes, not 2.
    qint64 totalMilliseconds = 0;
    for (const MeetingCaptureRecord& meeting : meetings) {
        if (meeting.startedAt && meeting.endedAt) {
            totalMilliseconds += meeting.startedAt->msecsTo(*meeting.endedAt);
        }
    }
    // Whole minutes, truncated toward zero.
    const qint64 minutes = totalMilliseconds / 60'000;
    if (minutes < 60) {
        return QStringLiteral("%1 min").arg(minutes);
    }
    // 125 minutes split into 2 and 5 and read "2h 5m".
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    return rest != 0 ? QStringLiteral("%1h %2m").arg(hours).arg(rest)
                     : QStringLiteral("%1h").arg(hours);
}

int openActionItemCount(const QList<MeetingCaptureRecord>& meetings) {
    int count = 0;
    for (const MeetingCaptureRecord& meeting : meetings) {
        for (const MeetingActionItem& item : meeting.actionItems()) {
            if (item.status == ActionItemStatus::open) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace velmora::MeetingsWorkspaceStatistics
