#pragma once

#include "VelmoraCore/Library/Meetings/ActionItemStatus.h"
#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Meetings/Exports/MeetingTranscriptExportRequest.h"
#include "VelmoraCore/Meetings/Exports/SpeakerRatio.h"
#include "VelmoraCore/Meetings/Presentation/MeetingRetryAvailability.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The rules behind one meeting's detail: its header's warnings and footer,
// the talk-time panel, the action items' badges and the export menu.
namespace velmora::MeetingDetailPresentationSupport {

inline constexpr QStringView reviewHint =
    u"Review the transcript, summary, and action items here. Saved dictations remain in "
    u"Transcripts.";

// The footer under the header: why a failed meeting cannot be retried, else
// the review hint.
QString footerText(const MeetingCaptureRecord& record, const MeetingRetryAvailability& retry);

// The stored failure reason trimmed, for a warning line; none when it is
// missing or blank.
std::optional<QString> failureWarning(const MeetingCaptureRecord& record);

// What the banner of a test capture says: ready once the meeting is ready
// with its source audio; missing audio when no audio was saved; nothing
// while it is processed, or when it failed (its failure says why).
enum class TestCaptureProof { ready, missingAudio, none };
TestCaptureProof testCaptureProof(const MeetingCaptureRecord& record);

// Processing, transcribing and summarizing show a spinner.
bool isWorking(MeetingCaptureStatus status);

// One speaker's segment of a talk-time bar `barWidth` wide: its share less
// the 2-point gap, never under 4 points.
double talkTimeSegmentWidth(double barWidth, double ratio);
// The share in whole percent, cut toward zero: 0.666 gives 66.
int talkTimePercent(double ratio);
// "You 66%".
QString talkTimeLegendText(const SpeakerRatio& ratio);

// "Open", "Done", "Carried".
QString actionItemStatusText(ActionItemStatus status);

// One row of the export menu.
struct ExportMenuItem {
    QString label;
    MeetingTranscriptExportRequest request;

    bool operator==(const ExportMenuItem&) const = default;
};

// The eight single-format rows, in menu order; the subtitle rows always
// carry timestamps.
const QList<ExportMenuItem>& transcriptExportMenuItems();
inline constexpr QStringView entireMeetingMenuLabel = u"Entire meeting \u00b7 Markdown";

// The name a save panel proposes: the sanitized title, a dot and the
// format's extension ("meeting-transcript.srt" for a blank title).
QString exportFileName(const QString& title, MeetingTranscriptExportFormat format);

// "Dantrel couldn't play this meeting source: <description>".
QString sourcePlaybackFailureMessage(const QString& description);

} // namespace velmora::MeetingDetailPresentationSupport
