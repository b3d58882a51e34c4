#include "ChannelAverage.h"

#include <algorithm>

namespace kestrune::ChannelAverage {

void average(std::span<const float* const> channels, std::size_t frames, float* output) {
    if (channels.empty()) {
        std::fill_n(output, frames, 0.0F);
        return;
    }
    if (channels.size() == 1) {
        std::copy_n(channels[0], frames, output);
        return;
    }
    const float scale = 1.0F / float(channels.size());
    std::copy_n(channels[0], frames, output);
    for (std::size_t channel = 1; channel < channels.size(); ++channel) {
        const float* samples = channels[channel];
        for (std::size_t frame = 0; frame < frames; ++frame) {
            output[frame] += samples[frame];
        }
    }
    for (std::size_t frame = 0; frame < frames; ++frame) {
        output[frame] *= scale;
    }
}

} // namespace kestrune::ChannelAverage
