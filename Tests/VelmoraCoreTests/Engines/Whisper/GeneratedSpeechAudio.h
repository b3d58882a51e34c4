#pragma once

#include <QtGlobal>

#include <cmath>
#include <numbers>
#include <vector>

namespace velmora::test {

// A stretch of samples [start, end) to fill with sound.
struct SoundSpan {
    qint64 start = 0;
    qint64 end = 0;
};

// totalSamples of digital silence with a 440 Hz tone of the given amplitude in
// each span: stands in for speech separated by exact silent gaps.
inline std::vector<float> toneBursts(qint64 totalSamples, const std::vector<SoundSpan>& bursts,
                                     double sampleRate = 16000.0, float amplitude = 0.5F) {
    std::vector<float> samples(static_cast<size_t>(totalSamples), 0.0F);
    for (const auto& burst : bursts) {
        for (qint64 index = burst.start; index < burst.end; ++index) {
            samples[static_cast<size_t>(index)] =
                amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 *
                                                        static_cast<double>(index) / sampleRate));
        }
    }
    return samples;
}

// A square wave whose every sample has the given magnitude: its level and its
// peak are both exactly that magnitude.
inline std::vector<float> squareWave(qint64 totalSamples, float magnitude) {
    std::vector<float> samples(static_cast<size_t>(totalSamples));
    for (size_t index = 0; index < samples.size(); ++index) {
        samples[index] = index % 2 == 0 ? magnitude : -magnitude;
    }
    return samples;
}

} // namespace velmora::test
