#pragma once

#include <QString>

#include <optional>

namespace velmora {

// Why a live capture runs: a real meeting, or a short test capture.
enum class MeetingLiveCapturePurpose {
    meeting,
    testCapture,
};

// "meeting", "testCapture".
QString toRawValue(MeetingLiveCapturePurpose value);
// Matches the raw values exactly.
std::optional<MeetingLiveCapturePurpose>
meetingLiveCapturePurposeFromRawValue(const QString& rawValue);

} // namespace velmora
