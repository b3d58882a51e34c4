#include "AudioSampleRateConverter.h"

#include "PlatformError.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

namespace kestrune {
namespace {

// Bits of precision of the SoX resampler's very-high-quality setting.
constexpr int bestQualityPrecision = 28;

std::optional<int> wholeRate(double rate) {
    if (!(rate >= 1) || rate > std::numeric_limits<int>::max() || rate != std::floor(rate)) {
        return std::nullopt;
    }
    return static_cast<int>(rate);
}

[[noreturn]] void throwConversionError(int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    throw PlatformError("libswresample", code, text.data());
}

int clampedCount(std::size_t count) {
    return static_cast<int>(std::min<std::size_t>(count, INT_MAX));
}

} // namespace

std::unique_ptr<AudioSampleRateConverter>
AudioSampleRateConverter::make(double inputSampleRate, double outputSampleRate, Quality quality) {
    const std::optional<int> inputRate = wholeRate(inputSampleRate);
    const std::optional<int> outputRate = wholeRate(outputSampleRate);
    if (!inputRate || !outputRate) {
        return nullptr;
    }
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    SwrContext* context = nullptr;
    if (swr_alloc_set_opts2(&context, &mono, AV_SAMPLE_FMT_FLT, *outputRate, &mono,
                            AV_SAMPLE_FMT_FLT, *inputRate, 0, nullptr) < 0) {
        swr_free(&context);
        return nullptr;
    }
    if (quality == Quality::best &&
        (av_opt_set_int(context, "resampler", SWR_ENGINE_SOXR, 0) < 0 ||
         av_opt_set_int(context, "precision", bestQualityPrecision, 0) < 0)) {
        swr_free(&context);
        return nullptr;
    }
    if (swr_init(context) < 0) {
        swr_free(&context);
        return nullptr;
    }
    return std::unique_ptr<AudioSampleRateConverter>(
        new AudioSampleRateConverter(context, inputSampleRate, outputSampleRate));
}

AudioSampleRateConverter::AudioSampleRateConverter(SwrContext* context, double inputSampleRate,
                                                   double outputSampleRate)
    : context_(context), inputSampleRate_(inputSampleRate), outputSampleRate_(outputSampleRate) {}

AudioSampleRateConverter::~AudioSampleRateConverter() {
    swr_free(&context_);
}

std::ptrdiff_t AudioSampleRateConverter::outputCapacity(std::ptrdiff_t inputFrames) const {
    const int frames = static_cast<int>(std::clamp<std::ptrdiff_t>(inputFrames, 0, INT_MAX));
    return std::max(swr_get_out_samples(context_, frames), 0);
}

std::ptrdiff_t AudioSampleRateConverter::convert(std::span<const float> input,
                                                 std::span<float> output) {
    const auto* in = reinterpret_cast<const uint8_t*>(input.data());
    auto* out = reinterpret_cast<uint8_t*>(output.data());
    const int produced =
        swr_convert(context_, &out, clampedCount(output.size()), &in, clampedCount(input.size()));
    if (produced < 0) {
        throwConversionError(produced);
    }
    return produced;
}

std::ptrdiff_t AudioSampleRateConverter::flush(std::span<float> output) {
    auto* out = reinterpret_cast<uint8_t*>(output.data());
    const int produced = swr_convert(context_, &out, clampedCount(output.size()), nullptr, 0);
    if (produced < 0) {
        throwConversionError(produced);
    }
    return produced;
}

} // namespace kestrune
