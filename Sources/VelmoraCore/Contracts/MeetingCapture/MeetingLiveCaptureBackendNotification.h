#pragma once

#include <QLatin1StringView>

namespace velmora {

// The name and detail keys of the notice a capture backend posts when a
// running capture ends on its own (see MeetingLiveCaptureStopNotifier).
struct MeetingLiveCaptureBackendNotification {
    static constexpr QLatin1StringView meetingLiveCaptureDidStopUnexpectedly{
        "com.velmora.meetings.liveCaptureDidStopUnexpectedly"};
    // A QUuid value (not its text): the meeting whose capture ended.
    static constexpr QLatin1StringView meetingID{"meetingID"};
    // Text for the user: why the capture ended.
    static constexpr QLatin1StringView errorMessage{"errorMessage"};
};

} // namespace velmora
