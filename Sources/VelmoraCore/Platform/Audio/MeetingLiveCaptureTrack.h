#pragma once

namespace velmora {

// The two tracks of a live meeting.
enum class MeetingLiveCaptureTrack {
    microphone,
    systemAudio,
};

} // namespace velmora
