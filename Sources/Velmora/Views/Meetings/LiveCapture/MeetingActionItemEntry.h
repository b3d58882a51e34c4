#pragma once

#include "VelmoraCore/Library/Meetings/MeetingActionItem.h"
#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"

#include <QList>
#include <QString>

namespace velmora {

// One action item as the cross-meeting list shows it: the item and the
// title of the meeting it was read from.
struct MeetingActionItemEntry {
    MeetingActionItem item;
    QString meetingTitle;

    bool operator==(const MeetingActionItemEntry&) const = default;

    // Every item of the meetings, newest creation first. Items created at
    // the same moment keep the order they were gathered in: the meetings'
    // order, then each meeting's stored order.
    static QList<MeetingActionItemEntry> gather(const QList<MeetingCaptureRecord>& meetings);
};

} // namespace velmora
