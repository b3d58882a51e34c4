#pragma once

#include <cstddef>
#include <span>

namespace kestrune::ChannelAverage {

// Writes frames mono samples to output: per frame the channels' samples
// summed in channel order from 0, times 1 / channel count (a single channel
// is copied as is). Each channel holds at least frames samples, and output
// overlaps none of them.
void average(std::span<const float* const> channels, std::size_t frames, float* output);

} // namespace kestrune::ChannelAverage
