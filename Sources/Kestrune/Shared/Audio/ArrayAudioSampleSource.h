/*
 * Serves samples from a vector it owns, leaving the copy itself to copyRange.
 */
#pragma once

#include "AudioSampleSource.h"

#include <vector>

namespace kestrune {

// A sample source over samples held in memory.
class ArrayAudioSampleSource final : public AudioSampleSource {
public:
    // Taken by value, so a caller that moves its vector in avoids copying the samples.
    explicit ArrayAudioSampleSource(std::vector<float> samples) : samples_(std::move(samples)) {}

    // The reference is valid only while this source lives.
    const std::vector<float>& samples() const { return samples_; }

    std::int64_t sampleCount() const override { return std::int64_t(samples_.size()); }
    void copySamples(float* destination, std::int64_t offset, std::int64_t count) const override {
        copyRange(samples_.data(), sampleCount(), destination, offset, count);
    }

private:
    std::vector<float> samples_;
};

} // namespace kestrune
