#pragma once

#include <span>

// Filters for synthesised speech, in 32-bit floats, applied in place in one
// pass each without allocating. Sample rates and frequencies are in hertz.
namespace kestrune::AudioPostProcessor {

// The rumble filter at 80 Hz; then, when deEssAmount is below 0, a high
// shelf at 6000 Hz lowered by that many decibels; then, when smoothing is
// asked for, the low-pass at 10000 Hz.
void applyTtsPostProcessing(std::span<float> samples, float sampleRate, float deEssAmount,
                            bool smoothing);

// High-shelf biquad (shelf slope 1): everything above cutoffHz moves by
// reductionDb decibels. Fewer than 3 samples are left as they are.
void deEss(std::span<float> samples, float sampleRate, float cutoffHz, float reductionDb);

// First-order low-pass. The first sample is kept; fewer than 2 samples are
// left as they are.
void smoothHighFrequencies(std::span<float> samples, float sampleRate, float cutoffHz);

// First-order high-pass. The first sample is kept and the filter starts from
// rest at the second; fewer than 2 samples are left as they are.
void removeRumble(std::span<float> samples, float sampleRate, float cutoffHz);

} // namespace kestrune::AudioPostProcessor
