#pragma once

#include "VelmoraCore/Models/MeetingCaptureRecord.h"

// Readies a failed meeting to be processed again from its preserved source
// audio.
namespace velmora::MeetingRetrySupport {

// Sets the status to captured, clears the failure reason and empties the
// transcripts, summaries, participants, action items and topics. Assets,
// linked library records, times, template and search text stay. Does not
// check that a retry is possible and does not save.
void prepareForRetry(MeetingCaptureRecord& record);

} // namespace velmora::MeetingRetrySupport
