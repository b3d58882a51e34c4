#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// Where the live meeting capture stands. Dictation may start only while it is idle.
enum class MeetingLiveCapturePhase {
    idle,
    starting,
    capturing,
    stopping,
};

inline constexpr std::array allMeetingLiveCapturePhases{
    MeetingLiveCapturePhase::idle,
    MeetingLiveCapturePhase::starting,
    MeetingLiveCapturePhase::capturing,
    MeetingLiveCapturePhase::stopping,
};

QString toRawValue(MeetingLiveCapturePhase value);
// Matches the raw values exactly (case-sensitive, no trimming).
std::optional<MeetingLiveCapturePhase> meetingLiveCapturePhaseFromRawValue(const QString& rawValue);

} // namespace velmora
