/*
 * Turns per-frame speaker values into timed segments with an id, an embedding and a quality
 * figure. calculateSpeakerActivities sums each speaker's column; createTimedSegments takes such
 * sums, which decide how many speakers it visits, which it skips and how quality is scaled. For
 * each speaker a scan over the frames opens and closes stretches, and a local lambda filters and
 * stores them.
 */
#include "TimedSegmentBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kestrune {

namespace {

constexpr float activeThreshold = 0.3f;
constexpr float overlapThreshold = 0.15f;

// In a frame {0.2, 0.5} speaker 0 is active, because speaker 1 lowers its threshold to 0.15; in
// {0.2, 0.1} it is not. The caller must ensure that `speaker` is within the frame.
bool isActive(const std::vector<float>& frame, std::size_t speaker) {
    bool otherActive = false;
    for (std::size_t other = 0; other < frame.size(); ++other) {
        if (other != speaker && frame[other] > activeThreshold) {
            otherActive = true;
        }
    }
    return frame[speaker] > (otherActive ? overlapThreshold : activeThreshold);
}

float euclideanNorm(const std::vector<float>& values) {
    float sum = 0;
    for (const float value : values) {
        sum += value * value;
    }
    return std::sqrt(sum);
}

} // namespace

std::vector<float>
TimedSegmentBuilder::calculateSpeakerActivities(const std::vector<std::vector<float>>& frames) {
    const std::size_t speakers = frames.empty() ? 0 : frames.front().size();
    std::vector<float> activities(speakers, 0.0f);
    for (const std::vector<float>& frame : frames) {
        // Later frames may differ in length: a shorter one adds nothing for the speakers it lacks,
        // and surplus values are ignored.
        for (std::size_t speaker = 0; speaker < speakers && speaker < frame.size(); ++speaker) {
            activities[speaker] += frame[speaker];
        }
    }
    return activities;
}

std::vector<TimedSpeakerSegment> TimedSegmentBuilder::createTimedSegments(
    const std::vector<std::vector<float>>& binarizedSegments, const SlidingWindow& slidingWindow,
    const std::vector<std::vector<float>>& embeddings, const std::vector<std::string>& speakerIds,
    const std::vector<float>& speakerActivities) const {
    std::vector<TimedSpeakerSegment> segments;
    const std::size_t frameCount = binarizedSegments.size();
    // One step past the start of the last frame: 100 frames from 0 at a step of 0.016875 end at
    // 1.6875. The window's duration plays no part.
    const double chunkEnd = slidingWindow.start + slidingWindow.step * double(frameCount);

    for (std::size_t speaker = 0; speaker < speakerActivities.size(); ++speaker) {
        const float activity = speakerActivities[speaker];
        if (activity < minActiveFramesCount) {
            continue;
        }
        const bool hasId = speaker < speakerIds.size() && !speakerIds[speaker].empty();
        const bool hasEmbedding = speaker < embeddings.size();
        const auto emit = [&](std::size_t startFrame, std::size_t endFrame, double endTime) {
            const double startTime = slidingWindow.start + slidingWindow.step * double(startFrame);
            // At the default step and minimum, a stretch of 59 frames lasts about 0.996 seconds
            // and is dropped, while 60 frames last 1.0125 and are kept.
            if (!hasId || !hasEmbedding ||
                !(minSpeechDuration <= static_cast<float>(endTime - startTime))) {
                return;
            }
            const std::vector<float>& embedding = embeddings[speaker];
            // The activity is the speaker's sum over all frames, so with a sum of 120 a stretch of
            // 60 frames gets a factor of 2, and an embedding norm of 5 halves that to 1. A stretch
            // closes after the frame that opened it, so the divisor is at least 1.
            const float quality = (activity / static_cast<float>(endFrame - startFrame)) *
                                  std::min(euclideanNorm(embedding) / 10.0f, 1.0f);
            segments.emplace_back(speakerIds[speaker], embedding, static_cast<float>(startTime),
                                  static_cast<float>(endTime), quality);
        };

        bool open = false;
        std::size_t startFrame = 0;
        for (std::size_t frame = 0; frame < frameCount; ++frame) {
            const std::vector<float>& values = binarizedSegments[frame];
            // A frame too short to hold this speaker is passed over like a not-a-number value: an
            // open stretch runs on across it, and its time counts.
            if (speaker >= values.size() || std::isnan(values[speaker])) {
                continue;
            }
            const bool active = isActive(values, speaker);
            if (active && !open) {
                open = true;
                startFrame = frame;
            } else if (!active && open) {
                open = false;
                emit(startFrame, frame, slidingWindow.start + slidingWindow.step * double(frame));
            }
        }
        // Speech still running at the last frame meets no inactive frame to close it and would
        // otherwise be lost.
        if (open) {
            emit(startFrame, frameCount, chunkEnd);
        }
    }

    std::stable_sort(segments.begin(), segments.end(),
                     [](const TimedSpeakerSegment& lhs, const TimedSpeakerSegment& rhs) {
                         return lhs.startTimeSeconds < rhs.startTimeSeconds;
                     });
    return segments;
}

} // namespace kestrune
