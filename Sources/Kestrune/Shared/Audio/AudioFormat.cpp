#include "AudioFormat.h"

#include "Kestrune/Shared/Text/FloatText.h"

#include <cmath>

namespace kestrune {
namespace {

constexpr int maximumChannelCount = 64;

const char* commonFormatName(AudioFormat::CommonFormat format) {
    switch (format) {
    case AudioFormat::CommonFormat::float32:
        return "float32";
    case AudioFormat::CommonFormat::float64:
        return "float64";
    case AudioFormat::CommonFormat::int16:
        return "int16";
    case AudioFormat::CommonFormat::int32:
        return "int32";
    }
    return "unknown";
}

} // namespace

AudioFormat AudioFormat::monoFloat(double sampleRate) {
    return {CommonFormat::float32, sampleRate, 1, false};
}

bool AudioFormat::isValid() const {
    return std::isfinite(sampleRate) && sampleRate > 0 && channelCount >= 1 &&
           channelCount <= maximumChannelCount;
}

std::size_t AudioFormat::bytesPerSample() const {
    switch (commonFormat) {
    case CommonFormat::float32:
    case CommonFormat::int32:
        return 4;
    case CommonFormat::float64:
        return 8;
    case CommonFormat::int16:
        return 2;
    }
    return 4;
}

bool AudioFormat::isMonoFloat() const {
    return commonFormat == CommonFormat::float32 && channelCount == 1 && !interleaved;
}

std::string AudioFormat::description() const {
    return "<AudioFormat " + FloatText::decimal(sampleRate) + " Hz, " +
           std::to_string(channelCount) + " ch, " + commonFormatName(commonFormat) + ", " +
           (interleaved ? "interleaved" : "deinterleaved") + ">";
}

} // namespace kestrune
