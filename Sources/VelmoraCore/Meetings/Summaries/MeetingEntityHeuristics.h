#pragma once

#include "VelmoraCore/Library/Meetings/MeetingActionItem.h"
#include "VelmoraCore/Library/Meetings/MeetingParticipant.h"
#include "VelmoraCore/Library/Meetings/MeetingTopic.h"
#include "VelmoraCore/Library/Meetings/MeetingTranscriptArtifact.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The rule-based participants, action items and topics of a meeting, used
// when no language model answers. Words are the pieces between spaces
// (U+0020), punctuation attached; lines as MeetingTextRules::lines; character
// counts are user-perceived characters; a word starts with a capital when its
// first character is an upper-case letter. Every value made gets a new id;
// action items are open, belong to the meeting and are made now.
namespace velmora::MeetingEntityHeuristics {

struct AssigneeAndDeadline {
    std::optional<QString> assignee;
    std::optional<QString> deadline;

    bool operator==(const AssigneeAndDeadline&) const = default;
};

// One participant per distinct normalized source label, in order of first
// appearance, named by the label as stored, the user when the source's role
// is you; artifacts with a blank label give none.
QList<MeetingParticipant>
extractParticipantsHeuristic(const QList<MeetingTranscriptArtifact>& artifacts);

// The assignee: the first word of at least two characters that starts with a
// capital, is not one of "The", "This", "That", "We", "They", "It", "And",
// "But", "Or", and is followed by "will", "to", "should" or "needs" (compared
// in lower case, punctuation included), as written. The deadline: the first
// of the deadline phrases, in their fixed order, that the lower-cased text
// contains, each word capitalised ("By Friday", "End Of Month").
AssigneeAndDeadline parseAssigneeAndDeadline(const QString& text);

// The summary's action items (trimmed, blank and repeated ones skipped),
// then the transcript's lines that make a commitment ("i'll", "i will", "let
// me", "we should", "can you", "please ", "make sure to", "don't forget"),
// without a one-word speaker label, skipping repeats and near-duplicates (one
// text holding the first 30 characters of the other, in lower case).
QList<MeetingActionItem> extractActionItemsHeuristic(const QString& transcript,
                                                     const QStringList& summaryActionItems,
                                                     const QUuid& meetingID);

// Up to eight runs of two to four capitalised words (joined by "of", "the",
// "and", "for", "in", "to" or "a" before another capitalised word), trimmed
// of punctuation and at least four characters long, most frequent first,
// ties in order of first appearance; never "The Meeting", "This Meeting",
// "Last Week", "Next Week" or "Action Items". Read from the summary text when
// there is one (even an empty one), else from the transcript.
QList<MeetingTopic> extractTopicsHeuristic(const QString& transcript,
                                           const std::optional<QString>& summaryText);

} // namespace velmora::MeetingEntityHeuristics
