#pragma once

#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveSourceLevel.h"

#include <optional>

namespace velmora {

// The levels of a running live capture's sources. A source has a level from
// the start of the capture on (silence until its first block arrives) and
// none when the capture does not record it; while nothing is captured,
// neither has one.
struct MeetingLiveCaptureLevels {
    std::optional<MeetingLiveSourceLevel> microphone;
    std::optional<MeetingLiveSourceLevel> systemAudio;

    bool operator==(const MeetingLiveCaptureLevels&) const = default;
};

} // namespace velmora
