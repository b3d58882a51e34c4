/*
 * Merges transcripts into labelled lines, tidying each text first so that line breaks inside it
 * cannot split its line.
 */
#include "MeetingTranscriptAssembler.h"

#include "VelmoraCore/Meetings/MeetingTextRules.h"

#include <QStringList>

namespace velmora::MeetingTranscriptAssembler {

QString merge(const QList<MeetingTranscriptArtifact>& artifacts) {
    QStringList lines;
    for (const MeetingTranscriptArtifact& artifact : artifacts) {
        const QString text = MeetingTextRules::collapsingWhitespace(artifact.text);
        // Tested after tidying, so a text of white space alone adds no bare label.
        if (!text.isEmpty()) {
            lines.append(artifact.displayLabel() + QStringLiteral(": ") + text);
        }
    }
    return lines.join(u'\n');
}

} // namespace velmora::MeetingTranscriptAssembler
