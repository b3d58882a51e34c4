/*
 * Converts mono float samples between two rates through one SwrContext. make configures and
 * initialises the context and passes it to a session, whose destructor frees it. convert feeds
 * input and flush drains what the context still holds, both through produce, which turns a
 * negative result into a status. The filter state lives in the context between calls, so pieces
 * must arrive in signal order, with flush after the last.
 */
#include "FFmpegResamplingSession.h"

#include "FFmpegFailureSupport.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <climits>

namespace kestrune::ffmpeg {
namespace {

constexpr const char* domain = "libswresample";

// Bits of precision of the SoX resampler's very-high-quality setting.
constexpr int bestQualityPrecision = 28;

// swr_convert counts in int; a larger span is capped at INT_MAX instead of wrapping to a negative
// count.
int clampedCount(std::size_t count) {
    return static_cast<int>(std::min<std::size_t>(count, INT_MAX));
}

// Runs one conversion call and passes on how many frames it gave.
template <typename Call>
FFmpegStatus produce(Call call, std::ptrdiff_t& produced) noexcept {
    // Zeroed before the call, so a failure reports no frames.
    produced = 0;
    return guarded(domain, [&] {
        const int result = call();
        if (result < 0) {
            fail(domain, result);
        }
        produced = result;
    });
}

} // namespace

std::unique_ptr<FFmpegResamplingSession>
FFmpegResamplingSession::make(int inputSampleRate, int outputSampleRate, bool best) {
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    SwrContext* context = nullptr;
    if (swr_alloc_set_opts2(&context, &mono, AV_SAMPLE_FMT_FLT, outputSampleRate, &mono,
                            AV_SAMPLE_FMT_FLT, inputSampleRate, 0, nullptr) < 0) {
        swr_free(&context);
        return nullptr;
    }
    // These options take effect in swr_init, so they are set before it.
    if (best && (av_opt_set_int(context, "resampler", SWR_ENGINE_SOXR, 0) < 0 ||
                 av_opt_set_int(context, "precision", bestQualityPrecision, 0) < 0)) {
        swr_free(&context);
        return nullptr;
    }
    if (swr_init(context) < 0) {
        swr_free(&context);
        return nullptr;
    }
    // The constructor is private, out of make_unique's reach, hence the plain new.
    return std::unique_ptr<FFmpegResamplingSession>(new FFmpegResamplingSession(context));
}

FFmpegResamplingSession::FFmpegResamplingSession(SwrContext* context) : context_(context) {}

FFmpegResamplingSession::~FFmpegResamplingSession() {
    swr_free(&context_);
}

std::ptrdiff_t FFmpegResamplingSession::outputCapacity(std::ptrdiff_t inputFrames) const noexcept {
    // Clamped before narrowing to int: -5 becomes 0. A negative error result also becomes 0, so
    // callers can size a buffer with it.
    const int frames = static_cast<int>(std::clamp<std::ptrdiff_t>(inputFrames, 0, INT_MAX));
    return std::max(swr_get_out_samples(context_, frames), 0);
}

FFmpegStatus FFmpegResamplingSession::convert(std::span<const float> input, std::span<float> output,
                                              std::ptrdiff_t& produced) noexcept {
    const auto* in = reinterpret_cast<const uint8_t*>(input.data());
    auto* out = reinterpret_cast<uint8_t*>(output.data());
    return produce(
        [&] {
            return swr_convert(context_, &out, clampedCount(output.size()), &in,
                               clampedCount(input.size()));
        },
        produced);
}

FFmpegStatus FFmpegResamplingSession::flush(std::span<float> output,
                                            std::ptrdiff_t& produced) noexcept {
    auto* out = reinterpret_cast<uint8_t*>(output.data());
    // Null input marks the end of the signal, which makes the filter give up its delayed samples.
    return produce(
        [&] { return swr_convert(context_, &out, clampedCount(output.size()), nullptr, 0); },
        produced);
}

} // namespace kestrune::ffmpeg
