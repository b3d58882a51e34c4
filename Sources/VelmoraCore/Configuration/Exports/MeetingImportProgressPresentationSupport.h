#pragma once

#include "VelmoraCore/Models/MeetingCaptureRecord.h"

#include <QDateTime>
#include <QString>

// How an import that is still running reads to the user. An import that has
// run for the stale threshold or longer is told apart as probably stuck.
namespace velmora::MeetingImportProgressPresentationSupport {

// Seconds.
inline constexpr double staleProcessingThreshold = 600.0;

// The transcript placeholder of an imported meeting that is still
// processing: the elapsed time since its start, and a way out once the
// import looks stuck. The fixed text "Importing and transcribing the meeting
// file..." without a start time.
QString processingPlaceholder(const MeetingCaptureRecord& record, const QDateTime& now);

} // namespace velmora::MeetingImportProgressPresentationSupport
