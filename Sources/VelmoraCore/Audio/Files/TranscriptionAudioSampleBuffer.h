#pragma once

#include <vector>

namespace velmora {

// The samples of an audio file's first channel, at the file's own rate.
struct TranscriptionAudioSampleBuffer {
    std::vector<float> samples{};
    // Hz; nothing is resampled.
    double sampleRate = 0.0;

    bool operator==(const TranscriptionAudioSampleBuffer&) const = default;
};

} // namespace velmora
