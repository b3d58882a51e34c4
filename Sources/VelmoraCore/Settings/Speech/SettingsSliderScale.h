#pragma once

namespace velmora {

// An integer slider over a decimal setting: position n stands for
// n × numerator / denominator, computed from integers so that the value
// stored is the double nearest the decimal (0.015 and 0.3, never
// 0.015000000000000001 or 0.30000000000000004).
struct SettingsSliderScale {
    int minimumPosition = 0;
    int maximumPosition = 0;
    int numerator = 1;
    int denominator = 1;

    // The value position n stands for.
    double value(int position) const;
    // The position nearest `value`, kept within the slider's range; the
    // lowest position for a value that is not a number.
    int position(double value) const;

    bool operator==(const SettingsSliderScale&) const = default;

    // The silence threshold: 0.005 to 0.1 in steps of 0.005.
    static SettingsSliderScale silenceThreshold();
    // The Whisper temperature: 0.0 to 1.0 in steps of 0.1.
    static SettingsSliderScale temperature();
    // The Whisper entropy threshold: 0.0 to 5.0 in steps of 0.1.
    static SettingsSliderScale entropyThreshold();
};

} // namespace velmora
