/*
 * Maps the stored status of the test capture's meeting to the kind and sentence the card shows. A
 * failed status leaves the switch and gets its reason from MeetingFailureMessage.
 */
#include "MeetingTestCaptureOutcome.h"

#include "VelmoraCore/Presentation/MeetingFailureMessage.h"

namespace velmora {

const QString MeetingTestCaptureOutcome::transcribedMessage =
    QStringLiteral("Test capture saved and selected above. Play the source and review the local "
                   "transcript before a real call.");

std::optional<MeetingTestCaptureOutcome>
MeetingTestCaptureOutcome::of(const std::optional<MeetingCaptureRecord>& meeting) {
    if (!meeting) {
        return std::nullopt;
    }
    switch (meeting->status()) {
    case MeetingCaptureStatus::draft:
    case MeetingCaptureStatus::recording:
        return std::nullopt;
    // Captured already counts as transcribing: the recording is saved and the remaining stages
    // share one message.
    case MeetingCaptureStatus::captured:
    case MeetingCaptureStatus::processing:
    case MeetingCaptureStatus::transcribing:
    case MeetingCaptureStatus::summarizing:
        return MeetingTestCaptureOutcome{
            Kind::transcribing,
            QStringLiteral("Test capture saved and selected above. Its local transcript is "
                           "being made.")};
    case MeetingCaptureStatus::ready:
        return MeetingTestCaptureOutcome{Kind::transcribed, transcribedMessage};
    case MeetingCaptureStatus::failed:
        break;
    }
    // Read as the meeting's own detail reads it: the failure's sentence,
    // never the engine's raw words (which may hold a file's path).
    const std::optional<RecordingFailure> failure = MeetingFailureMessage::failure(*meeting);
    // The failure's message may join several sentences; simplified() collapses line breaks and
    // repeated spaces so it fits after the colon. With no failure, or a message of nothing but
    // whitespace, reason is empty and the plain sentence without a colon is used.
    const QString reason = failure ? failure->message().simplified() : QString();
    return MeetingTestCaptureOutcome{
        Kind::failed, reason.isEmpty() ? QStringLiteral("The test capture failed.")
                                       : QStringLiteral("The test capture failed: ") + reason};
}

} // namespace velmora
