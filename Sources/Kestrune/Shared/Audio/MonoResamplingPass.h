#pragma once

#include "AudioSampleRateConverter.h"

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace kestrune {

// One libswresample pass, at its best quality, over a mono signal that may
// arrive in pieces: the filter state runs on from piece to piece, so the
// result is that of converting the whole signal at once.
class MonoResamplingPass {
public:
    // Throws AudioConverterError (failedToCreateConverter) for rates the
    // resampler does not take. expectedInputFrames sizes the result.
    MonoResamplingPass(double fromRate, double toRate, std::size_t expectedInputFrames);

    // Throws AudioConverterError (conversionFailed) when the resampler fails.
    void push(std::span<const float> input);
    // Drains the filter and hands over the result.
    std::vector<float> finish();

    std::size_t inputFrames() const { return inputFrames_; }

private:
    std::unique_ptr<AudioSampleRateConverter> converter_;
    std::vector<float> block_;
    std::vector<float> result_;
    std::size_t inputFrames_ = 0;
};

} // namespace kestrune
