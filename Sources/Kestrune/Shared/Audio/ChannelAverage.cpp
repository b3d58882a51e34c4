#include "ChannelAverage.h"

#include <algorithm>

namespace kestrune::ChannelAverage {
namespace {

// Frames averaged at a time. A fixed count lets the compiler turn each pass
// over a tile into vector instructions, and the tile stays in the first-level
// cache while every channel is added to it.
constexpr std::size_t tileFrames = 256;

template <std::size_t Count>
void sumTile(std::span<const float* const> channels, std::size_t start, float scale,
             float* __restrict output) {
    const float* __restrict first = channels[0] + start;
    for (std::size_t frame = 0; frame < Count; ++frame) {
        output[frame] = first[frame];
    }
    for (std::size_t channel = 1; channel < channels.size(); ++channel) {
        const float* __restrict samples = channels[channel] + start;
        for (std::size_t frame = 0; frame < Count; ++frame) {
            output[frame] += samples[frame];
        }
    }
    for (std::size_t frame = 0; frame < Count; ++frame) {
        output[frame] *= scale;
    }
}

// The last frames, fewer than a tile, in the same order of operations.
void sumRest(std::span<const float* const> channels, std::size_t start, std::size_t count,
             float scale, float* output) {
    for (std::size_t frame = 0; frame < count; ++frame) {
        float sum = channels[0][start + frame];
        for (std::size_t channel = 1; channel < channels.size(); ++channel) {
            sum += channels[channel][start + frame];
        }
        output[frame] = sum * scale;
    }
}

} // namespace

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
    std::size_t start = 0;
    for (; start + tileFrames <= frames; start += tileFrames) {
        sumTile<tileFrames>(channels, start, scale, output + start);
    }
    sumRest(channels, start, frames - start, scale, output + start);
}

} // namespace kestrune::ChannelAverage
