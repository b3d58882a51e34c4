#pragma once

#include "VelmoraCore/Library/Meetings/MeetingActionItem.h"
#include "VelmoraCore/Library/Meetings/MeetingParticipant.h"
#include "VelmoraCore/Library/Meetings/MeetingTopic.h"
#include "VelmoraCore/Library/Meetings/MeetingTranscriptArtifact.h"
#include "VelmoraCore/Meetings/Exports/SpeakerRatio.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// One meeting as every meeting surface shows it and as the exports render
// it: a plain value built afresh from the record, with no link back to it.
struct MeetingPresentationSnapshot {
    QString title;
    QString statusLabel;
    QString sourceLabel;
    // Minutes and seconds between start and end; absent when either is.
    std::optional<QString> durationLabel;
    // The built-in template the meeting names.
    std::optional<QString> templateName;
    // In stored order.
    QList<MeetingTranscriptArtifact> transcriptArtifacts;
    // Shown where the transcript would be; computed even when there is one.
    QString transcriptPlaceholder;
    // The meeting holds at least one summary.
    bool hasSummary = false;
    // The latest summary's text, or a placeholder.
    QString summaryText;
    // The latest summary's lists; empty without a summary.
    QStringList actionItems;
    QStringList decisions;
    QStringList risks;
    QStringList openQuestions;
    QList<SpeakerRatio> speakerRatios;
    QList<MeetingParticipant> participants;
    // The extracted action items, with assignee, deadline and status.
    QList<MeetingActionItem> structuredActionItems;
    QList<MeetingTopic> topics;

    bool operator==(const MeetingPresentationSnapshot&) const = default;
};

} // namespace velmora
