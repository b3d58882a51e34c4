#pragma once

#include "VelmoraCore/Library/Meetings/MeetingDecodingError.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace velmora {

// One summary of a meeting. A meeting keeps its summaries in the order they
// were made; the last is the current one.
struct MeetingSummaryArtifact {
    QUuid id;
    QString summaryText;
    // Plain sentences, not MeetingActionItem values.
    QStringList actionItems;
    QStringList decisions;
    QStringList risks;
    QStringList openQuestions;
    QDateTime createdAt;

    bool operator==(const MeetingSummaryArtifact&) const = default;

    // {"id", "summaryText", "actionItems", "decisions", "risks",
    // "openQuestions", "createdAt"}; every key is always written and
    // required on reading. Throws MeetingDecodingError.
    QJsonObject toJson() const;
    static MeetingSummaryArtifact fromJson(const QJsonValue& value);
};

} // namespace velmora
