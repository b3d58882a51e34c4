/*
 * Implements a speech segment whose integer frame bounds are the source of truth. Times are
 * derived from them on request, and merging and comparing work on frames alone.
 */
#include "DiarizerSegment.h"

#include "DiarizerFrameRounding.h"

#include <algorithm>
#include <tuple>

namespace kestrune {

DiarizerSegment::DiarizerSegment(int speakerIndex, std::int64_t startFrame, std::int64_t endFrame,
                                 bool finalized, float frameDurationSeconds, float activity)
    : speakerIndex(speakerIndex)
    , startFrame(startFrame)
    , endFrame(endFrame)
    , isFinalized(finalized)
    , frameDurationSeconds(frameDurationSeconds)
    , activity(activity)
    , id_(Uuid::random()) {}

DiarizerSegment DiarizerSegment::fromTimes(int speakerIndex, float startTime, float endTime,
                                           bool finalized, float frameDurationSeconds,
                                           float activity) {
    // Each end is rounded on its own: 0.8 s and 2.4 s at 0.08 s per frame give [10, 30).
    return DiarizerSegment(speakerIndex, framesForSeconds(startTime, frameDurationSeconds),
                           framesForSeconds(endTime, frameDurationSeconds), finalized,
                           frameDurationSeconds, activity);
}

float DiarizerSegment::startTime() const noexcept {
    // A float holds integers exactly only up to 2^24, so times lose precision beyond 16,777,216
    // frames.
    return static_cast<float>(startFrame) * frameDurationSeconds;
}

float DiarizerSegment::endTime() const noexcept {
    return static_cast<float>(endFrame) * frameDurationSeconds;
}

float DiarizerSegment::duration() const noexcept {
    // Subtracting as integers first keeps the length of a short segment exact even late in a long
    // timeline.
    return static_cast<float>(endFrame - startFrame) * frameDurationSeconds;
}

std::string DiarizerSegment::speakerLabel() const {
    return "Speaker " + std::to_string(speakerIndex);
}

bool DiarizerSegment::overlaps(const DiarizerSegment& other) const noexcept {
    // Both comparisons include equality, so [0, 5) and [5, 8) count as overlapping.
    return other.endFrame >= startFrame && endFrame >= other.startFrame;
}

void DiarizerSegment::absorb(const DiarizerSegment& other) noexcept {
    // The lengths are read before the frames change, since they weight the mean. [0, 10) at 0.6
    // with [20, 50) at 0.8 gives (6 + 24) / 40 = 0.75 over [0, 50), the gap adding no weight.
    const auto ownLength = static_cast<float>(length());
    const auto otherLength = static_cast<float>(other.length());
    const float totalLength = ownLength + otherLength;
    activity = totalLength > 0.0f
                   ? (activity * ownLength + other.activity * otherLength) / totalLength
                   : 0.0f;
    startFrame = std::min(startFrame, other.startFrame);
    endFrame = std::max(endFrame, other.endFrame);
}

void DiarizerSegment::extendEnd(std::int64_t frame) noexcept {
    endFrame = std::max(endFrame, frame);
}

void DiarizerSegment::extendStart(std::int64_t frame) noexcept {
    startFrame = std::min(startFrame, frame);
}

bool operator==(const DiarizerSegment& lhs, const DiarizerSegment& rhs) noexcept {
    return lhs.startFrame == rhs.startFrame && lhs.endFrame == rhs.endFrame &&
           lhs.speakerIndex == rhs.speakerIndex;
}

std::strong_ordering operator<=>(const DiarizerSegment& lhs, const DiarizerSegment& rhs) noexcept {
    // Compares start, then end, then slot, the same fields as equality, so two segments order as
    // equal exactly when they compare equal.
    return std::tie(lhs.startFrame, lhs.endFrame, lhs.speakerIndex) <=>
           std::tie(rhs.startFrame, rhs.endFrame, rhs.speakerIndex);
}

} // namespace kestrune
