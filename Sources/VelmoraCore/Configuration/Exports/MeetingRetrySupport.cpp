/*
 * Returns a meeting record to its captured state, clearing the failure reason and earlier results
 * so that none outlive the retry.
 */
#include "MeetingRetrySupport.h"

namespace velmora::MeetingRetrySupport {

void prepareForRetry(MeetingCaptureRecord& record) {
    record.setStatus(MeetingCaptureStatus::captured);
    record.failureReason = std::nullopt;
    record.setTranscriptArtifacts({});
    record.setSummaryArtifacts({});
    record.setParticipants({});
    record.setActionItems({});
    record.setTopics({});
}

} // namespace velmora::MeetingRetrySupport
