#pragma once

#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Meetings/Presentation/MeetingRetryAvailability.h"
#include "VelmoraCore/Support/FileOperations.h"

// Whether a failed meeting can be processed again from its preserved source
// audio, and readying it for that.
namespace velmora::MeetingRetrySupport {

// Unavailable unless the meeting failed; then available as soon as one of
// its microphone, system-audio or imported-file assets (a mixed output is
// never a source) has something at its path, looked at in stored order.
// An asset list that does not decode counts as none.
MeetingRetryAvailability retryAvailability(const MeetingCaptureRecord& record,
                                           const FileOperations& fileOperations);

// Sets the status to captured, clears the failure reason and empties the
// transcripts, summaries, participants, action items and topics. Assets,
// linked library records, times, template and search text stay. Does not
// check that a retry is possible and does not save.
void prepareForRetry(MeetingCaptureRecord& record);

} // namespace velmora::MeetingRetrySupport
