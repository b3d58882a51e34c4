#pragma once

#include "VelmoraCore/Library/Meetings/MeetingDecodingError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

// One person heard in a meeting. Fixed once made.
struct MeetingParticipant {
    QUuid id;
    // As found (a speaker label or a name the extraction returned).
    QString name;
    // normalize(name), used to compare and de-duplicate participants.
    QString normalizedName;
    std::optional<QString> role;
    // The participant is the user of this application.
    bool isUser = false;

    // Computes normalizedName from name.
    static MeetingParticipant make(const QUuid& id, const QString& name,
                                   const std::optional<QString>& role, bool isUser);

    // name trimmed of white space and line breaks, lower-cased, and its
    // runs of horizontal white space (spaces, tabs, no-break and other space
    // separators) collapsed to one space. Line breaks inside the name and
    // punctuation stay.
    static QString normalize(const QString& name);

    bool operator==(const MeetingParticipant&) const = default;

    // {"id", "name", "normalizedName", "role" (left out when absent),
    // "isUser"}.
    QJsonObject toJson() const;
    // Every key but "role" is required; normalizedName is read as stored.
    // Throws MeetingDecodingError.
    static MeetingParticipant fromJson(const QJsonValue& value);
};

size_t qHash(const MeetingParticipant& participant, size_t seed = 0);

} // namespace velmora
