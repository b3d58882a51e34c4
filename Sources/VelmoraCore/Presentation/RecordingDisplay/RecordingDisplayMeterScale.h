#pragma once

#include <vector>

namespace velmora {

// How tall the recording pill's waveform draws a capture level. The meter's
// levels (five times the loudest channel's RMS, capped at 1) grow with the
// sound's amplitude, so speech at a usual distance from the microphone sits
// low in the range and would barely move the bars. Shown on a decibel scale
// instead: a level of silenceDecibels (and below) is no bar, a full level a
// full bar, so spoken syllables fill most of the height while room noise
// stays at the floor.
class RecordingDisplayMeterScale {
public:
    static constexpr float silenceDecibels = -40.0F;

    RecordingDisplayMeterScale() = delete;

    // 0 … 1; 0 for a level that is not above 0.
    static float displayLevel(float level);
    // Each level of a history, in order.
    static std::vector<float> displayLevels(std::vector<float> levels);
};

} // namespace velmora
