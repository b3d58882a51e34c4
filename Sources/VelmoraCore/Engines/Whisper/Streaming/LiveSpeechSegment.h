#pragma once

#include <QtGlobal>

#include <vector>

namespace velmora {

// One stretch of live audio handed out for transcription.
struct LiveSpeechSegment {
    // Running number within the buffer's life since its last reset, from 0.
    qint64 id = 0;
    // Position of the first sample in the whole stream since the last reset.
    qint64 offsetSamples = 0;
    qint64 sampleRate = 0;
    std::vector<float> samples;

    bool operator==(const LiveSpeechSegment&) const = default;

    // 0 when the rate is below 1.
    double durationSeconds() const {
        return sampleRate < 1
                   ? 0.0
                   : static_cast<double>(samples.size()) / static_cast<double>(sampleRate);
    }
};

} // namespace velmora
