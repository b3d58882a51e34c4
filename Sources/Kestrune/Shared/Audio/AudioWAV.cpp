/*
 * Builds a WAV file in memory: one pass finds the peak, then a fixed 44-byte header and the
 * samples are appended to a vector reserved at its final size. Header numbers and samples are
 * written low byte first by shifting, so the result does not depend on the host's byte order. No
 * state is kept between calls.
 */
#include "AudioWAV.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace kestrune::AudioWAV {
namespace {

constexpr std::size_t headerSize = 44;

// The whole part of a rate as an unsigned 32-bit field; values outside the
// field's range (never met by the engines) are clamped rather than wrapped.
std::uint32_t wholeField(double value) {
    // The negated test makes NaN give 0 as well.
    if (!(value > 0)) {
        return 0;
    }
    constexpr double largest = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(std::min(std::trunc(value), largest));
}

std::int16_t pcmValue(float sample) {
    // NaN fails this test and takes the last return, so it never reaches the integer cast. 0.5
    // becomes 16383.5 and is cut to 16383.
    if (sample < 1.0F) {
        return static_cast<std::int16_t>(std::max(sample, -1.0F) * 32767.0F);
    }
    return 32767;
}

void appendText(std::vector<std::uint8_t>& bytes, std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
}

void appendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
    for (int index = 0; index < size; ++index) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
    }
}

} // namespace

std::vector<std::uint8_t> data(std::span<const float> samples, double sampleRate, bool normalize) {
    float peak = 0.0F;
    for (const float sample : samples) {
        // A NaN sample leaves the peak as it was, since max keeps its first argument when the
        // comparison fails.
        peak = std::max(peak, std::fabs(sample));
    }
    const float divisor = normalize && peak > 0.0F ? peak : 1.0F;
    const auto dataLength = static_cast<std::uint32_t>(2 * samples.size());

    std::vector<std::uint8_t> bytes;
    bytes.reserve(headerSize + dataLength);
    appendText(bytes, "RIFF");
    // The RIFF size leaves out the first 8 bytes: 100 samples give 200 data bytes and 236 here.
    appendLittleEndian(bytes, dataLength + 36, 4);
    appendText(bytes, "WAVE");
    appendText(bytes, "fmt ");
    appendLittleEndian(bytes, 16, 4);
    appendLittleEndian(bytes, 1, 2);
    appendLittleEndian(bytes, 1, 2);
    appendLittleEndian(bytes, wholeField(sampleRate), 4);
    appendLittleEndian(bytes, wholeField(sampleRate * 2), 4);
    appendLittleEndian(bytes, 2, 2);
    appendLittleEndian(bytes, 16, 2);
    appendText(bytes, "data");
    appendLittleEndian(bytes, dataLength, 4);
    for (const float sample : samples) {
        const float scaled = divisor == 1.0F ? sample : sample / divisor;
        appendLittleEndian(bytes, static_cast<std::uint16_t>(pcmValue(scaled)), 2);
    }
    return bytes;
}

} // namespace kestrune::AudioWAV
