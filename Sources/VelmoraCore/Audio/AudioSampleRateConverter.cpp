/*
 * Resamples one-channel 32-bit float audio between two whole-number rates with libswresample. make
 * checks the rates and initialises the context, returning null when either step fails, so the
 * constructor takes over a context that is ready to use. Callers size their output with
 * outputCapacity before convert, because the resampler holds samples back between calls and the
 * output length varies from block to block.
 */
#include "AudioSampleRateConverter.h"

#include "VelmoraCore/Support/PlatformError.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

namespace velmora {
namespace {

std::optional<int> wholeRate(double rate) {
    // The negated comparison also refuses NaN, and the upper bound keeps the cast to int defined.
    // 44100.0 gives 44100, while 44100.5, 0.5 and infinity give none.
    if (!(rate >= 1) || rate > std::numeric_limits<int>::max() || rate != std::floor(rate)) {
        return std::nullopt;
    }
    return static_cast<int>(rate);
}

[[noreturn]] void throwConversionError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    throw PlatformError(QStringLiteral("libswresample"), code, QString::fromUtf8(text));
}

} // namespace

std::unique_ptr<AudioSampleRateConverter> AudioSampleRateConverter::make(double inputSampleRate,
                                                                         double outputSampleRate) {
    const std::optional<int> inputRate = wholeRate(inputSampleRate);
    const std::optional<int> outputRate = wholeRate(outputSampleRate);
    if (!inputRate || !outputRate) {
        return nullptr;
    }
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    SwrContext* context = nullptr;
    if (swr_alloc_set_opts2(&context, &mono, AV_SAMPLE_FMT_FLT, *outputRate, &mono,
                            AV_SAMPLE_FMT_FLT, *inputRate, 0, nullptr) < 0 ||
        swr_init(context) < 0) {
        // Covers both failures: swr_free accepts a context that is still null.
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

qsizetype AudioSampleRateConverter::outputCapacity(qsizetype inputFrames) const {
    const int frames = static_cast<int>(std::min<qsizetype>(inputFrames, INT_MAX));
    // An upper bound that includes samples buffered by earlier calls; a negative error code
    // becomes 0, so callers see no room.
    return std::max(swr_get_out_samples(context_, frames), 0);
}

qsizetype AudioSampleRateConverter::convert(std::span<const float> input, std::span<float> output) {
    const auto* in = reinterpret_cast<const uint8_t*>(input.data());
    auto* out = reinterpret_cast<uint8_t*>(output.data());
    // With one channel, a frame is one sample and a single plane pointer per side is enough.
    // Output that does not fit stays buffered in the context for a later call.
    const int produced =
        swr_convert(context_, &out, static_cast<int>(std::min<std::size_t>(output.size(), INT_MAX)),
                    &in, static_cast<int>(std::min<std::size_t>(input.size(), INT_MAX)));
    if (produced < 0) {
        throwConversionError(produced);
    }
    return produced;
}

} // namespace velmora
