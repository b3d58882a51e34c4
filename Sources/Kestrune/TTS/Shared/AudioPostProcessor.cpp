/*
 * Runs up to three filters over a block of speech samples, each overwriting the block so that the
 * next works on its output. Filter state lives in local variables and starts afresh on each call,
 * so a signal passed in chunks is not filtered as one continuous signal. The sample rate must be
 * positive, as each filter divides by it.
 */
#include "AudioPostProcessor.h"

#include <cmath>
#include <cstddef>

namespace kestrune::AudioPostProcessor {

namespace {

constexpr float twoPi = 6.2831853f;
constexpr float rumbleCutoffHz = 80.0f;
constexpr float deEssCutoffHz = 6000.0f;
constexpr float smoothingCutoffHz = 10000.0f;

} // namespace

void applyTtsPostProcessing(std::span<float> samples, float sampleRate, float deEssAmount,
                            bool smoothing) {
    removeRumble(samples, sampleRate, rumbleCutoffHz);
    if (deEssAmount < 0.0f) {
        deEss(samples, sampleRate, deEssCutoffHz, deEssAmount);
    }
    if (smoothing) {
        smoothHighFrequencies(samples, sampleRate, smoothingCutoffHz);
    }
}

void deEss(std::span<float> samples, float sampleRate, float cutoffHz, float reductionDb) {
    if (samples.size() < 3) {
        return;
    }
    // This is the square root of the linear gain, since the shelf's top gain works out as a
    // squared: -6 dB gives a = 0.708 and a gain of about 0.5. Low frequencies keep a gain of 1.
    const float a = std::pow(10.0f, reductionDb / 40.0f);
    // The cutoff as an angle per sample: 6000 Hz at a rate of 24000 Hz gives about 1.571, a
    // quarter turn.
    const float w0 = twoPi * cutoffHz / sampleRate;
    const float c = std::cos(w0);
    const float s = std::sin(w0);
    const float alpha = s / 1.414f;
    const float k = 2.0f * std::sqrt(a) * alpha;

    // The other coefficients are divided by a0 once here, which spares the loop a division per
    // sample.
    const float a0 = (a + 1.0f) - (a - 1.0f) * c + k;
    const float b0 = a * ((a + 1.0f) + (a - 1.0f) * c + k) / a0;
    const float b1 = -2.0f * a * ((a - 1.0f) + (a + 1.0f) * c) / a0;
    const float b2 = a * ((a + 1.0f) + (a - 1.0f) * c - k) / a0;
    const float a1 = 2.0f * ((a - 1.0f) - (a + 1.0f) * c) / a0;
    const float a2 = ((a + 1.0f) - (a - 1.0f) * c - k) / a0;

    // Transposed direct form II, from rest.
    float z1 = 0.0f;
    float z2 = 0.0f;
    for (float& sample : samples) {
        const float x = sample;
        const float y = z1 + b0 * x;
        // z1 has to take the old z2 before the next line overwrites it, and both use the saved
        // input x.
        z1 = z2 + b1 * x - a1 * y;
        z2 = b2 * x - a2 * y;
        sample = y;
    }
}

void smoothHighFrequencies(std::span<float> samples, float sampleRate, float cutoffHz) {
    if (samples.size() < 2) {
        return;
    }
    const float rc = 1.0f / (twoPi * cutoffHz);
    const float dt = 1.0f / sampleRate;
    // The weight of the new sample, between 0 and 1; at 24000 Hz with a 10000 Hz cutoff it is
    // about 0.72. The two weights add up to 1, so a constant signal passes unchanged.
    const float alpha = dt / (dt + rc);
    float y = samples[0];
    for (std::size_t i = 1; i < samples.size(); ++i) {
        y = (1.0f - alpha) * y + alpha * samples[i];
        samples[i] = y;
    }
}

void removeRumble(std::span<float> samples, float sampleRate, float cutoffHz) {
    if (samples.size() < 2) {
        return;
    }
    const float rc = 1.0f / (twoPi * cutoffHz);
    const float dt = 1.0f / sampleRate;
    // Close to 1 for a low cutoff: 80 Hz at 24000 Hz gives about 0.979, so the output decays
    // slowly and speech frequencies are largely kept.
    const float alpha = rc / (rc + dt);
    float previousInput = samples[0];
    float y = 0.0f;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const float x = samples[i];
        y = alpha * (y + x - previousInput);
        // The unfiltered input must be remembered separately, because the next line replaces it in
        // the buffer. The filter works on input differences, which are 0 for a constant offset.
        previousInput = x;
        samples[i] = y;
    }
}

} // namespace kestrune::AudioPostProcessor
