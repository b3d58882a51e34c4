#pragma once

#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"

#include <QList>
#include <QString>

// The totals the meetings workspace header shows over the listed meetings
// (the store's list, so a search narrows them).
namespace velmora::MeetingsWorkspaceStatistics {

// The summed time of the meetings that have both a start and an end:
// "30 sec" under a minute (a part of a second is "1 sec"), then in whole
// minutes: "45 min" below an hour, else "1h 30m", or "2h" on the hour;
// "0 min" when nothing was recorded.
QString totalMeetingMinutesLabel(const QList<MeetingCaptureRecord>& meetings);
// The action items of all meetings that are still open.
int openActionItemCount(const QList<MeetingCaptureRecord>& meetings);

} // namespace velmora::MeetingsWorkspaceStatistics
