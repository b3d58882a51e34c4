#pragma once

#include "VelmoraCore/Library/Meetings/MeetingDecodingError.h"
#include "VelmoraCore/Library/Meetings/MeetingExtractionFocus.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

// What kind of meeting the summary step reads. A meeting record keeps only
// the template's id.
struct MeetingTemplate {
    QUuid id;
    QString name;
    // The name of the symbol shown with the template.
    QString icon;
    // The meeting type described for the summary prompt; absent for General.
    std::optional<QString> summaryPromptHints;
    QList<MeetingExtractionFocus> extractionFocus;
    bool isBuiltIn = false;

    bool operator==(const MeetingTemplate&) const = default;

    // {"id", "name", "icon", "summaryPromptHints" (left out when absent),
    // "extractionFocus" (raw values), "isBuiltIn"}; every key but the hints
    // is required on reading. Throws MeetingDecodingError.
    QJsonObject toJson() const;
    static MeetingTemplate fromJson(const QJsonValue& value);
};

} // namespace velmora
