/*
 * Writes a meeting summary as a JSON object and reads it back with every key required, so a single
 * missing or mistyped key fails the whole summary.
 */
#include "MeetingSummaryArtifact.h"

#include "VelmoraCore/Library/Meetings/MeetingJsonSupport.h"

namespace velmora {

using namespace MeetingJsonSupport;

QJsonObject MeetingSummaryArtifact::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), uuidString(id)},
        {QStringLiteral("summaryText"), summaryText},
        {QStringLiteral("actionItems"), QJsonArray::fromStringList(actionItems)},
        {QStringLiteral("decisions"), QJsonArray::fromStringList(decisions)},
        {QStringLiteral("risks"), QJsonArray::fromStringList(risks)},
        {QStringLiteral("openQuestions"), QJsonArray::fromStringList(openQuestions)},
        {QStringLiteral("createdAt"), dateValue(createdAt)},
    };
}

MeetingSummaryArtifact MeetingSummaryArtifact::fromJson(const QJsonValue& value) {
    const QJsonObject object = requiredObject(value, QStringLiteral("summary"));
    // The values fill the fields by position and must follow their declaration order. The four
    // lists share one type, so swapping two of them would still compile and silently exchange
    // their contents. Braces evaluate from left to right, so with several bad keys the first one
    // in this order is reported.
    return MeetingSummaryArtifact{
        requiredUuid(object, QStringLiteral("id")),
        requiredString(object, QStringLiteral("summaryText")),
        requiredStringList(object, QStringLiteral("actionItems")),
        requiredStringList(object, QStringLiteral("decisions")),
        requiredStringList(object, QStringLiteral("risks")),
        requiredStringList(object, QStringLiteral("openQuestions")),
        requiredDate(object, QStringLiteral("createdAt")),
    };
}

} // namespace velmora
