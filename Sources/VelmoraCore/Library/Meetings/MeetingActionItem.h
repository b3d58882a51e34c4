#pragma once

#include "VelmoraCore/Library/Meetings/ActionItemStatus.h"
#include "VelmoraCore/Library/Meetings/MeetingDecodingError.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

// One task found in a meeting. Only its status changes after it is made.
struct MeetingActionItem {
    QUuid id;
    // What is to be done.
    QString text;
    // Who is to do it, as named in the meeting.
    std::optional<QString> assigneeName;
    // Free text; never parsed as a date.
    std::optional<QString> deadline;
    ActionItemStatus status = ActionItemStatus::open;
    // The meeting the item was found in.
    QUuid sourceMeetingID;
    QDateTime createdAt;

    bool operator==(const MeetingActionItem&) const = default;

    // {"id", "text", "assigneeName" (left out when absent), "deadline" (left
    // out when absent), "status", "sourceMeetingID", "createdAt"}.
    QJsonObject toJson() const;
    // Every key but the two optional ones is required; throws
    // MeetingDecodingError.
    static MeetingActionItem fromJson(const QJsonValue& value);
};

} // namespace velmora
