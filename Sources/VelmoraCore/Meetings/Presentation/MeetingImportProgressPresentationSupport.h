#pragma once

#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Meetings/Presentation/MeetingImportProgressPresentation.h"

#include <QDateTime>
#include <QString>

#include <optional>

// How an import that is still running reads to the user. An import that has
// run for the stale threshold or longer is told apart as probably stuck.
namespace velmora::MeetingImportProgressPresentationSupport {

// Seconds.
inline constexpr double staleProcessingThreshold = 600.0;

// The status card of a running import. The name is the trimmed title, or
// "meeting import" when blank; the stage is the trimmed stage text, or
// "Importing" when blank. A cancelling import reads "Cancelling <name>" and
// is never stale; otherwise the title is "<stage> <name>" and the detail
// tells the elapsed time since startedAt (a start in the future counts as
// none elapsed), turning into a warning once it reaches the threshold.
MeetingImportProgressPresentation presentation(const std::optional<QString>& title,
                                               const std::optional<QString>& stage,
                                               const std::optional<QDateTime>& startedAt,
                                               const QDateTime& now, bool cancellationRequested);

// The transcript placeholder of an imported meeting that is still
// processing: the elapsed time since its start, and a way out once the
// import looks stuck. The fixed text "Importing and transcribing the meeting
// file..." without a start time.
QString processingPlaceholder(const MeetingCaptureRecord& record, const QDateTime& now);

} // namespace velmora::MeetingImportProgressPresentationSupport
