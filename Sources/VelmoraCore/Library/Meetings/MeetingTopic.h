#pragma once

#include "VelmoraCore/Library/Meetings/MeetingDecodingError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace velmora {

// One subject discussed in a meeting. Fixed once made.
struct MeetingTopic {
    QUuid id;
    // As found.
    QString name;
    // name trimmed of white space and line breaks, lower-cased; inner runs
    // of spaces stay.
    QString normalizedName;

    // Computes normalizedName from name.
    static MeetingTopic make(const QUuid& id, const QString& name);

    bool operator==(const MeetingTopic&) const = default;

    // {"id", "name", "normalizedName"}, all required on reading;
    // normalizedName is read as stored. Throws MeetingDecodingError.
    QJsonObject toJson() const;
    static MeetingTopic fromJson(const QJsonValue& value);
};

size_t qHash(const MeetingTopic& topic, size_t seed = 0);

} // namespace velmora
