#pragma once

#include "TimedSpeakerSegment.h"

#include <string>
#include <vector>

namespace kestrune {

// Turns one chunk's per-frame activity of its local speakers into timed
// segments of their global speakers.
struct TimedSegmentBuilder {
    // The frame grid of a chunk: frame i covers `duration` seconds from
    // start + step × i.
    struct SlidingWindow {
        double start = 0;
        double duration = 0.0619375;
        double step = 0.016875;
    };

    // Activity below this many frames gives a local speaker no segment.
    float minActiveFramesCount = 10.0f;
    // Seconds: a shorter segment is dropped.
    float minSpeechDuration = 1.0f;

    // Each local speaker's active-frame count: the sum of its values over
    // all frames ([frame][speaker]); as many entries as the first frame has
    // values.
    static std::vector<float>
    calculateSpeakerActivities(const std::vector<std::vector<float>>& frames);

    // Speaker by speaker in index order, the stretches where each is active:
    // above 0.3, or above 0.15 while another speaker is above 0.3; a
    // not-a-number value keeps the speaker's state. A stretch becomes a
    // segment when the speaker has an id and an embedding and the stretch
    // lasts at least minSpeechDuration; its quality is the speaker's
    // activity per frame of the stretch times min(embedding norm / 10, 1).
    // Sorted by start, equal starts in speaker order.
    std::vector<TimedSpeakerSegment>
    createTimedSegments(const std::vector<std::vector<float>>& binarizedSegments,
                        const SlidingWindow& slidingWindow,
                        const std::vector<std::vector<float>>& embeddings,
                        const std::vector<std::string>& speakerIds,
                        const std::vector<float>& speakerActivities) const;
};

} // namespace kestrune
