#pragma once

#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"

#include <QList>
#include <QString>

// The totals the meetings workspace header shows over the listed meetings
// (the store's list, so a search narrows them).
namespace velmora::MeetingsWorkspaceStatistics {

// The summed time of the meetings that have both a start and an end, in
// whole minutes: "45 min" below an hour (so also "0 min" for less than a
// minute), else "1h 30m", or "2h" on the hour.
QString totalMeetingMinutesLabel(const QList<MeetingCaptureRecord>& meetings);
// The action items of all meetings that are still open.
int openActionItemCount(const QList<MeetingCaptureRecord>& meetings);

} // namespace velmora::MeetingsWorkspaceStatistics
