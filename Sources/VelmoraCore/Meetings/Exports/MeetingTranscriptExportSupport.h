#pragma once

#include "VelmoraCore/Meetings/Exports/MeetingTranscriptExportRequest.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSnapshot.h"

#include <QString>

// Renders one meeting, as its presentation snapshot shows it, into the text
// of an export file. Pure: no store, file or window is touched, and it may
// run on any thread. Lines end with a line feed; no layout ends with one.
namespace velmora::MeetingTranscriptExportSupport {

// The export for one menu entry. Plain text and Markdown take their
// heading (if any) from the snapshot, JSON writes the given title; the
// subtitle formats ignore the timestamp flag. JSON that cannot be written
// (a number that is not finite) gives "{}".
QString render(const MeetingPresentationSnapshot& snapshot, const QString& title,
               const MeetingTranscriptExportRequest& request);

// A file-name stem without extension: the title trimmed, with every "/" and
// ":" made a "-" and nothing else changed; "meeting-transcript" for a blank
// title.
QString sanitizedFilename(const QString& title);

// The Markdown export without timestamps, followed by the tracked action
// items, the participants and the topics.
QString fullMeetingMarkdown(const MeetingPresentationSnapshot& snapshot);

} // namespace velmora::MeetingTranscriptExportSupport
