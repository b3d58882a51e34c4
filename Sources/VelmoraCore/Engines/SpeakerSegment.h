#pragma once

#include <QString>

namespace velmora {

// A run of a transcript spoken by one speaker.
struct SpeakerSegment {
    // 1 or 2.
    int speaker = 1;
    // Seconds from the start of the recording.
    double startTime = 0.0;
    double endTime = 0.0;
    QString text;

    bool operator==(const SpeakerSegment&) const = default;
};

} // namespace velmora
