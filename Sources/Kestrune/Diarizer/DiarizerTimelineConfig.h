#pragma once

#include "DiarizerActivityType.h"

#include <cstdint>
#include <optional>

namespace kestrune {

// Settings of a diarizer timeline: slot count, frame duration, onset/offset
// hysteresis, padding and minimum on/off lengths in frames, how many
// finalized prediction frames stay in memory and whether speakers keep
// their segments. A configuration with fewer than 1 slot, a negative
// maxStoredFrames or a duration that does not fit a frame count is refused
// with std::invalid_argument when it is made.
struct DiarizerTimelineConfig {
    static constexpr int defaultNumSpeakers = 1;
    static constexpr float defaultFrameDurationSeconds = 0.08f;

    // Settings with pads and minimum lengths counted in frames.
    struct FrameSettings {
        std::optional<int> numSpeakers{};
        std::optional<float> frameDurationSeconds{};
        float onsetThreshold = 0.5f;
        float offsetThreshold = 0.5f;
        std::int64_t onsetPadFrames = 0;
        std::int64_t offsetPadFrames = 0;
        std::int64_t minFramesOn = 0;
        std::int64_t minFramesOff = 0;
        DiarizerActivityType activityType = DiarizerActivityType::sigmoids;
        std::optional<std::int64_t> maxStoredFrames{};
        bool storeSegments = true;
    };

    // Settings with pads and minimum lengths in seconds; each becomes the
    // nearest whole number of frames, halves away from zero.
    struct DurationSettings {
        std::optional<int> numSpeakers{};
        std::optional<float> frameDurationSeconds{};
        float onsetThreshold = 0.5f;
        float offsetThreshold = 0.5f;
        float onsetPadSeconds = 0.0f;
        float offsetPadSeconds = 0.0f;
        float minDurationOn = 0.0f;
        float minDurationOff = 0.0f;
        DiarizerActivityType activityType = DiarizerActivityType::sigmoids;
        std::optional<std::int64_t> maxStoredFrames{};
        bool storeSegments = true;
    };

    explicit DiarizerTimelineConfig(const FrameSettings& settings);
    explicit DiarizerTimelineConfig(const DurationSettings& settings);

    // The given slots and frame duration; thresholds 0.5, no pads or minimums.
    static DiarizerTimelineConfig defaultConfig(int numSpeakers, float frameDurationSeconds);
    // Four slots of 0.08 s frames, otherwise as defaultConfig.
    static DiarizerTimelineConfig sortformerDefault();

    float onsetPadSeconds() const noexcept;
    void setOnsetPadSeconds(float seconds);
    float offsetPadSeconds() const noexcept;
    void setOffsetPadSeconds(float seconds);
    float minDurationOn() const noexcept;
    void setMinDurationOn(float seconds);
    float minDurationOff() const noexcept;
    void setMinDurationOff(float seconds);

    // Throws std::invalid_argument for a slot count below 1 or a negative
    // maxStoredFrames.
    void validate() const;

    friend bool operator==(const DiarizerTimelineConfig&, const DiarizerTimelineConfig&) = default;

    int numSpeakers;
    float frameDurationSeconds;
    // A silent slot starts speaking above this probability.
    float onsetThreshold;
    // A speaking slot keeps speaking at or above this probability.
    float offsetThreshold;
    std::int64_t onsetPadFrames;
    std::int64_t offsetPadFrames;
    // Shortest speech run kept.
    std::int64_t minFramesOn;
    // Gaps of at most this many frames (after padding) are bridged.
    std::int64_t minFramesOff;
    // Finalized prediction frames kept in memory; absent keeps all.
    std::optional<std::int64_t> maxStoredFrames;
    DiarizerActivityType activityType;
    // When false, segments are only reported in updates and the timeline
    // holds no speakers.
    bool storeSegments;

private:
    float secondsForFrames(std::int64_t frames) const noexcept;
};

} // namespace kestrune
