#pragma once

#include "VelmoraCore/Engines/TranscriptionSegment.h"
#include "VelmoraCore/Library/Exports/SubtitleCue.h"

#include <QList>
#include <QString>

#include <optional>

// A record's text shown over the timed segments its engine gave. The
// segments hold the engine's words, the record the cleaned (perhaps edited)
// text, so the text is cut where each segment's words begin: whole
// white-space separated pieces, counted by the program's word rule, go to
// the segment their first word belongs to, a piece whose words run into
// later segments takes those segments' time along, and a piece without
// words (a dash, a bullet) goes with the word after it. Pure.
namespace velmora::TranscriptSegmentCues {

// One cue per segment that gets a piece of the text, in the segments' times.
// None when there are no segments or when the text's words no longer match
// the segments' in number (rewritten, translated or edited since), where
// only the whole text over the whole record tells the truth.
std::optional<QList<SubtitleCue>> cues(const QString& text,
                                       const QList<TranscriptionSegment>& segments);

} // namespace velmora::TranscriptSegmentCues
