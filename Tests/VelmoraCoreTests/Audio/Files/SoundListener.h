#pragma once

#include "VelmoraCore/Platform/Pulse/PulseCaptureStream.h"
#include "VelmoraCore/Platform/Pulse/PulseConnection.h"

#include <QString>

#include <atomic>
#include <cmath>
#include <memory>
#include <span>

namespace velmora::test {

// What a microphone hears, measured on the sound server's thread: whether
// anything loud arrived, and how many quiet samples followed the last loud
// one.
class SoundListener {
public:
    explicit SoundListener(const QString& microphone)
        : stream_(std::make_shared<PulseConnection>(), microphone, PulseCaptureFormat{},
                  [this](std::span<const float> samples) { hear(samples); }) {
        stream_.start();
    }

    void forget() { heardSound_ = false; }
    bool heardSound() const { return heardSound_; }
    // A tenth of a second without sound.
    bool isQuiet() const { return quietSamples_ >= 1600; }

private:
    void hear(std::span<const float> samples) {
        for (const float sample : samples) {
            if (std::abs(sample) > loud) {
                heardSound_ = true;
                quietSamples_ = 0;
            } else {
                ++quietSamples_;
            }
        }
    }

    static constexpr float loud = 0.02F;
    std::atomic<bool> heardSound_ = false;
    std::atomic<int> quietSamples_ = 0;
    PulseCaptureStream stream_;
};

} // namespace velmora::test
