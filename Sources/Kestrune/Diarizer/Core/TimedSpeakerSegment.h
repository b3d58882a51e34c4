#pragma once

#include "Kestrune/Shared/Uuid.h"

#include <string>
#include <vector>

namespace kestrune {

// One span of speech attributed to a global speaker.
struct TimedSpeakerSegment {
    // Fresh for every segment made, so equal contents still differ.
    Uuid id;
    std::string speakerId;
    // An embedding of the segment's speaker.
    std::vector<float> embedding;
    // Seconds from the start of the recording.
    float startTimeSeconds = 0;
    float endTimeSeconds = 0;
    // The producing pipeline's confidence figure.
    float qualityScore = 0;

    TimedSpeakerSegment(std::string speakerId, std::vector<float> embedding, float startTimeSeconds,
                        float endTimeSeconds, float qualityScore);

    float durationSeconds() const { return endTimeSeconds - startTimeSeconds; }

    friend bool operator==(const TimedSpeakerSegment&, const TimedSpeakerSegment&) = default;
};

} // namespace kestrune
