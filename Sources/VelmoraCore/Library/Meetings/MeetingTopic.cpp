/*
 * Builds a meeting topic with its lower-cased comparison key, converts it to and from JSON, and
 * hashes it over the same three fields that equality compares.
 */
#include "MeetingTopic.h"

#include "VelmoraCore/Library/Meetings/MeetingJsonSupport.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QHashFunctions>

namespace velmora {

using namespace MeetingJsonSupport;

MeetingTopic MeetingTopic::make(const QUuid& id, const QString& name) {
    // Unlike a participant's key, inner white space is not collapsed: " Road  Map " becomes "road
    // map" with both inner spaces, and so differs from the key of "Road Map".
    return MeetingTopic{id, name, UnicodeTextSupport::lowercased(name.trimmed())};
}

QJsonObject MeetingTopic::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), uuidString(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("normalizedName"), normalizedName},
    };
}

MeetingTopic MeetingTopic::fromJson(const QJsonValue& value) {
    const QJsonObject object = requiredObject(value, QStringLiteral("topic"));
    return MeetingTopic{
        requiredUuid(object, QStringLiteral("id")),
        requiredString(object, QStringLiteral("name")),
        requiredString(object, QStringLiteral("normalizedName")),
    };
}

size_t qHash(const MeetingTopic& topic, size_t seed) {
    // The id takes part, so two topics with the same name but different ids stay distinct in a
    // hash container.
    return qHashMulti(seed, topic.id, topic.name, topic.normalizedName);
}

} // namespace velmora
