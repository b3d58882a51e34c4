#pragma once

#include "VelmoraCore/Models/MeetingActionItem.h"
#include "VelmoraCore/Models/MeetingParticipant.h"
#include "VelmoraCore/Models/MeetingTopic.h"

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
