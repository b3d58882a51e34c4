#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// Where a meeting stands: recording, captured, processing, transcribing and summarizing are in
// progress; draft, ready and failed are at rest. A meeting record stores the raw value, the case
// name.
enum class MeetingCaptureStatus {
    draft,
    recording,
    captured,
    processing,
    transcribing,
    summarizing,
    ready,
    failed,
};

inline constexpr std::array allMeetingCaptureStatuses{
    MeetingCaptureStatus::draft,        MeetingCaptureStatus::recording,
    MeetingCaptureStatus::captured,     MeetingCaptureStatus::processing,
    MeetingCaptureStatus::transcribing, MeetingCaptureStatus::summarizing,
    MeetingCaptureStatus::ready,        MeetingCaptureStatus::failed,
};

QString toRawValue(MeetingCaptureStatus value);
// Matches the raw values exactly (case-sensitive, no trimming).
std::optional<MeetingCaptureStatus> meetingCaptureStatusFromRawValue(const QString& rawValue);

} // namespace velmora
