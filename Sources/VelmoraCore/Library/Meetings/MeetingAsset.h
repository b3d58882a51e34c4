#pragma once

#include "VelmoraCore/Library/Meetings/MeetingAssetKind.h"
#include "VelmoraCore/Library/Meetings/MeetingDecodingError.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

// One audio file of a meeting.
struct MeetingAsset {
    QUuid id;
    MeetingAssetKind kind = MeetingAssetKind::microphone;
    // Where the asset's file lies, as a file-system path.
    QString identifier;
    // A name to show; the importer puts the file name here.
    std::optional<QString> displayName;
    // When the asset was recorded or imported.
    QDateTime createdAt;

    bool operator==(const MeetingAsset&) const = default;

    // {"id", "kind", "identifier", "displayName" (left out when absent),
    // "createdAt"}.
    QJsonObject toJson() const;
    // Every key but "displayName" is required; throws MeetingDecodingError.
    static MeetingAsset fromJson(const QJsonValue& value);
};

} // namespace velmora
