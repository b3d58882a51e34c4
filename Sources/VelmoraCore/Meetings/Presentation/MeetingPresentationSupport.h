#pragma once

#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Library/Meetings/MeetingCaptureStatus.h"
#include "VelmoraCore/Library/Meetings/MeetingSummaryArtifact.h"
#include "VelmoraCore/Meetings/Exports/SpeakerRatio.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSnapshot.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Turns a stored meeting into the texts and lists the meeting surfaces show
// and the exports render. Reads the record only; every call decodes its
// lists again.
namespace velmora::MeetingPresentationSupport {

inline constexpr QStringView summaryPlaceholder =
    u"Summary will appear here once meeting intelligence runs.";
inline constexpr QStringView emptyTranscriptPlaceholder = u"No transcript yet.";

// now only matters for an imported meeting that is still processing: its
// placeholder tells how long the import has run.
MeetingPresentationSnapshot snapshot(const MeetingCaptureRecord& record, const QDateTime& now);

// The last stored summary, or none.
std::optional<MeetingSummaryArtifact> latestSummary(const MeetingCaptureRecord& record);

// "Needs review" for a ready meeting with a failure reason, else the
// status's label ("Draft" for a status string that does not parse).
QString statusLabel(const MeetingCaptureRecord& record);
// The raw value with its first letter capitalised: "Ready", "Summarizing".
QString statusLabel(MeetingCaptureStatus status);

// "Imported file" when an asset is an imported file, else "Live capture"
// when one is a microphone or system-audio track, else "Meeting".
QString sourceLabel(const MeetingCaptureRecord& record);

// The recording duration ("12:05") from start to end; none when either is
// missing.
std::optional<QString> durationLabel(const MeetingCaptureRecord& record);

// What is shown where the transcript would be, chosen by the status.
QString transcriptPlaceholder(const MeetingCaptureRecord& record, const QDateTime& now);

// For two or more transcripts holding at least one character in all: one
// share per transcript, in order, labelled with its display label; no
// merging of equal labels. Otherwise none.
QList<SpeakerRatio> computeSpeakerRatios(const QList<MeetingTranscriptArtifact>& artifacts);

} // namespace velmora::MeetingPresentationSupport
