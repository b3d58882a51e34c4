#pragma once

#include "Kestrune/Shared/Uuid.h"

#include <compare>
#include <cstdint>
#include <string>

namespace kestrune {

// One stretch of speech of one speaker slot, measured in model output frames
// [startFrame, endFrame). Value type; every construction draws a new id.
// Equality and ordering look only at the frames and the slot.
class DiarizerSegment {
public:
    static constexpr float defaultFrameDurationSeconds = 0.08f;

    DiarizerSegment(int speakerIndex, std::int64_t startFrame, std::int64_t endFrame,
                    bool finalized, float frameDurationSeconds = defaultFrameDurationSeconds,
                    float activity = 0.0f);

    // Frames from times: each time divided by the frame duration, rounded
    // half away from zero. Throws std::invalid_argument when a quotient does
    // not fit an integer.
    static DiarizerSegment fromTimes(int speakerIndex, float startTime, float endTime,
                                     bool finalized,
                                     float frameDurationSeconds = defaultFrameDurationSeconds,
                                     float activity = 0.0f);

    const Uuid& id() const noexcept { return id_; }

    std::int64_t length() const noexcept { return endFrame - startFrame; }
    float startTime() const noexcept;
    float endTime() const noexcept;
    float duration() const noexcept;
    std::string speakerLabel() const;

    // True when the two overlap or only touch.
    bool overlaps(const DiarizerSegment& other) const noexcept;
    // Takes other in: the activity becomes the length-weighted mean of both
    // (0 when both are empty) and the frames the union of both spans.
    void absorb(const DiarizerSegment& other) noexcept;
    void extendEnd(std::int64_t frame) noexcept;
    void extendStart(std::int64_t frame) noexcept;

    friend bool operator==(const DiarizerSegment& lhs, const DiarizerSegment& rhs) noexcept;
    friend std::strong_ordering operator<=>(const DiarizerSegment& lhs,
                                            const DiarizerSegment& rhs) noexcept;

    int speakerIndex;
    std::int64_t startFrame;
    std::int64_t endFrame;
    bool isFinalized;
    float frameDurationSeconds;
    // Mean activation of the segment's speech frames.
    float activity;

private:
    Uuid id_;
};

} // namespace kestrune
