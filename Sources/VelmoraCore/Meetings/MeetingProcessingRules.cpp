/*
 * Decides whether transcripts are good enough to process further, derives summary settings from a
 * meeting's template, and writes changes through the meeting store. The functions keep no state of
 * their own; the caller owns both the store and the record passed in.
 */
#include "MeetingProcessingRules.h"

#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"

#include <algorithm>

namespace velmora::MeetingProcessingRules {

QString qualityReviewFailureReason() {
    return QStringLiteral("Transcript quality needs review before summary or action extraction.");
}

bool passesQualityGate(const QList<MeetingTranscriptArtifact>& artifacts) {
    return std::ranges::all_of(artifacts, [](const MeetingTranscriptArtifact& artifact) {
        // Names the accepted states, so any other state fails the gate, and one such transcript
        // fails the whole list.
        const TranscriptQualityState state = artifact.qualityReport.state;
        return state == TranscriptQualityState::good ||
               state == TranscriptQualityState::reviewRecommended;
    });
}

std::optional<MeetingSummarizationConfiguration>
templateSummaryConfiguration(const MeetingCaptureRecord& meeting) {
    const std::optional<QUuid> templateId = meeting.templateId();
    if (!templateId) {
        return std::nullopt;
    }
    const std::optional<MeetingTemplate> meetingTemplate =
        BuiltInMeetingTemplates::templateFor(*templateId);
    if (!meetingTemplate || !meetingTemplate->summaryPromptHints) {
        return std::nullopt;
    }
    return MeetingSummarizationConfiguration{.templateHints = meetingTemplate->summaryPromptHints};
}

bool updateStoredMeeting(MeetingCaptureStore& store, MeetingCaptureRecord& meeting,
                         const std::function<void(MeetingCaptureRecord&)>& change) {
    // On success the caller's record is replaced by the stored one, so values held only in the
    // caller's copy are lost.
    if (const std::optional<MeetingCaptureRecord> written = store.modify(meeting.id, change)) {
        meeting = *written;
        return true;
    }
    // No written record can mean a missing meeting or a failed save; this lookup tells them apart.
    if (!store.meeting(meeting.id)) {
        return false;
    }
    change(meeting);
    return true;
}

} // namespace velmora::MeetingProcessingRules
