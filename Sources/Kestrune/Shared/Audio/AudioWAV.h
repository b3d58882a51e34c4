#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Complete WAV files in memory, as the speech synthesizers hand their audio
// to callers.
namespace kestrune::AudioWAV {

// The bytes of a mono, 16-bit PCM WAV file of samples at sampleRate (its
// whole part), each sample first divided by the peak when normalize is set
// and the peak is above 0. A sample of 1 or more, or one that is not a
// number, is written as 32,767; one of -1 or less as -32,767.
std::vector<std::uint8_t> data(std::span<const float> samples, double sampleRate, bool normalize);

} // namespace kestrune::AudioWAV
