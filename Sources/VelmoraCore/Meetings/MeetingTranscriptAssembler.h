#pragma once

#include "VelmoraCore/Library/Meetings/MeetingTranscriptArtifact.h"

#include <QList>
#include <QString>

namespace velmora {

// Puts the per-source transcripts of a meeting into one labelled text.
namespace MeetingTranscriptAssembler {

// One line per artifact whose text is not blank, in order: its display
// label, ": " and its text with every run of white space made one space and
// the ends trimmed. Lines are joined by single line feeds, none after the
// last; no artifact with text gives "".
QString merge(const QList<MeetingTranscriptArtifact>& artifacts);

} // namespace MeetingTranscriptAssembler
} // namespace velmora
