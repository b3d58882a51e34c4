/*
 * Turns one audio asset into a JSON object and back, with the shared JSON helpers raising a
 * MeetingDecodingError for any value that does not fit.
 */
#include "MeetingAsset.h"

#include "VelmoraCore/Library/Meetings/MeetingJsonSupport.h"

namespace velmora {

using namespace MeetingJsonSupport;

QJsonObject MeetingAsset::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), uuidString(id)},
        {QStringLiteral("kind"), toRawValue(kind)},
        {QStringLiteral("identifier"), identifier},
        {QStringLiteral("createdAt"), dateValue(createdAt)},
    };
    insertOptional(object, QStringLiteral("displayName"), displayName);
    return object;
}

MeetingAsset MeetingAsset::fromJson(const QJsonValue& value) {
    const QJsonObject object = requiredObject(value, QStringLiteral("asset"));
    // The braces fill the struct by position, so these reads must follow the order in which its
    // fields are declared; displayName comes before createdAt here, whatever order toJson uses.
    return MeetingAsset{
        requiredUuid(object, QStringLiteral("id")),
        requiredRawValue<MeetingAssetKind>(object, QStringLiteral("kind"),
                                           meetingAssetKindFromRawValue),
        requiredString(object, QStringLiteral("identifier")),
        optionalString(object, QStringLiteral("displayName")),
        requiredDate(object, QStringLiteral("createdAt")),
    };
}

} // namespace velmora
