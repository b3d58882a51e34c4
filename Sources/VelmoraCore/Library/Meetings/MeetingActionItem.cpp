/*
 * Turns a meeting action item into a JSON object and back, with the same key names in both
 * directions.
 */
#include "MeetingActionItem.h"

#include "VelmoraCore/Library/Meetings/MeetingJsonSupport.h"

namespace velmora {

using namespace MeetingJsonSupport;

QJsonObject MeetingActionItem::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), uuidString(id)},
        {QStringLiteral("text"), text},
        {QStringLiteral("status"), toRawValue(status)},
        {QStringLiteral("sourceMeetingID"), uuidString(sourceMeetingID)},
        {QStringLiteral("createdAt"), dateValue(createdAt)},
    };
    // Added apart from the required keys so that an absent value leaves its key out. QJsonObject
    // keeps its keys sorted, so adding them last does not affect the output.
    insertOptional(object, QStringLiteral("assigneeName"), assigneeName);
    insertOptional(object, QStringLiteral("deadline"), deadline);
    return object;
}

MeetingActionItem MeetingActionItem::fromJson(const QJsonValue& value) {
    const QJsonObject object = requiredObject(value, QStringLiteral("action item"));
    // Braced initialisers run from left to right, so the first bad key in this order is the one
    // reported. The order must also match the member declarations.
    return MeetingActionItem{
        requiredUuid(object, QStringLiteral("id")),
        requiredString(object, QStringLiteral("text")),
        optionalString(object, QStringLiteral("assigneeName")),
        optionalString(object, QStringLiteral("deadline")),
        requiredRawValue<ActionItemStatus>(object, QStringLiteral("status"),
                                           actionItemStatusFromRawValue),
        requiredUuid(object, QStringLiteral("sourceMeetingID")),
        requiredDate(object, QStringLiteral("createdAt")),
    };
}

} // namespace velmora
