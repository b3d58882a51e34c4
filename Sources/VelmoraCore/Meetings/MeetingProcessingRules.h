#pragma once

#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Library/Meetings/MeetingTranscriptArtifact.h"
#include "VelmoraCore/Meetings/Summaries/MeetingSummarizationConfiguration.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {
class MeetingCaptureStore;
} // namespace velmora

// The rules that every processor of a meeting's transcripts shares: the
// quality gate in front of summaries and entities, the summary settings a
// meeting's template gives, and how a processor writes its progress into the
// stored meeting.
namespace velmora::MeetingProcessingRules {

// "Transcript quality needs review before summary or action extraction."
QString qualityReviewFailureReason();

// True when every transcript's quality is good or reviewRecommended; an
// empty list passes.
bool passesQualityGate(const QList<MeetingTranscriptArtifact>& artifacts);

// The hints of the meeting's built-in template and nothing else (no
// provider, model or key), or none without a built-in template that has
// hints.
std::optional<MeetingSummarizationConfiguration>
templateSummaryConfiguration(const MeetingCaptureRecord& meeting);

// Applies the change to the stored meeting and refreshes the caller's copy,
// so edits made elsewhere while the caller waited are kept. False when the
// meeting no longer exists; a failed save is logged by the store, and the
// change is then applied to the caller's copy only.
bool updateStoredMeeting(MeetingCaptureStore& store, MeetingCaptureRecord& meeting,
                         const std::function<void(MeetingCaptureRecord&)>& change);

} // namespace velmora::MeetingProcessingRules
