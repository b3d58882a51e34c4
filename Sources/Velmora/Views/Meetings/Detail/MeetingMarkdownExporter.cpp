/*
 * Turns a meeting into Markdown and passes the text to the shared save panel, along with a request
 * made from the title and the Markdown format; the panel does the saving.
 */
#include "MeetingMarkdownExporter.h"

#include "VelmoraCore/Meetings/Exports/MeetingTranscriptExportSupport.h"

namespace velmora::MeetingMarkdownExporter {

void exportFullMeeting(QWidget& parent, const MeetingPresentationSnapshot& snapshot,
                       const QString& title, const MeetingExportSavePanel::Presenter& presenter) {
    MeetingExportSavePanel::exportContent(
        parent, MeetingTranscriptExportSupport::fullMeetingMarkdown(snapshot),
        MeetingExportSavePanel::request(title, MeetingTranscriptExportFormat::markdown), presenter);
}

} // namespace velmora::MeetingMarkdownExporter
