#pragma once

#include "VelmoraCore/Library/Meetings/MeetingActionItem.h"
#include "VelmoraCore/Library/Meetings/MeetingParticipant.h"
#include "VelmoraCore/Library/Meetings/MeetingTopic.h"

#include <QList>

namespace velmora {

// The participants, action items and topics found in one meeting.
struct MeetingEntityExtractionResult {
    QList<MeetingParticipant> participants;
    QList<MeetingActionItem> actionItems;
    QList<MeetingTopic> topics;

    bool operator==(const MeetingEntityExtractionResult&) const = default;
};

} // namespace velmora
