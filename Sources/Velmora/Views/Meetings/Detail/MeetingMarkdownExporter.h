#pragma once

#include "Velmora/Views/Meetings/Detail/MeetingExportSavePanel.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSnapshot.h"

class QWidget;

// Saves a whole meeting (transcript, summary, action items, participants,
// topics) as one Markdown file, the text the detail's copy button copies.
namespace velmora::MeetingMarkdownExporter {

// Renders the meeting now, then asks where to save it ("<title>.md",
// plain text) over `parent`.
void exportFullMeeting(QWidget& parent, const MeetingPresentationSnapshot& snapshot,
                       const QString& title,
                       const MeetingExportSavePanel::Presenter& presenter = {});

} // namespace velmora::MeetingMarkdownExporter
