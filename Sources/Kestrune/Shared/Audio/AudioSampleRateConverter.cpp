#include "AudioSampleRateConverter.h"

#include "FFmpegBackendLoader.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Modules/LoadableModuleError.h"

#include <cmath>
#include <limits>
#include <optional>

namespace kestrune {
namespace {

std::optional<int> wholeRate(double rate) {
    if (!(rate >= 1) || rate > std::numeric_limits<int>::max() || rate != std::floor(rate)) {
        return std::nullopt;
    }
    return static_cast<int>(rate);
}

} // namespace

std::unique_ptr<AudioSampleRateConverter>
AudioSampleRateConverter::make(double inputSampleRate, double outputSampleRate, Quality quality) {
    const std::optional<int> inputRate = wholeRate(inputSampleRate);
    const std::optional<int> outputRate = wholeRate(outputSampleRate);
    if (!inputRate || !outputRate) {
        return nullptr;
    }
    FFmpegBackend* backend = nullptr;
    try {
        backend = &sharedFFmpegBackend();
    } catch (const LoadableModuleError& error) {
        AppLogger("FFmpeg").error(error.what());
        return nullptr;
    }
    std::unique_ptr<FFmpegResampling> resampling =
        backend->makeResampling(*inputRate, *outputRate, quality == Quality::best);
    if (!resampling) {
        return nullptr;
    }
    return std::unique_ptr<AudioSampleRateConverter>(
        new AudioSampleRateConverter(std::move(resampling), inputSampleRate, outputSampleRate));
}

AudioSampleRateConverter::AudioSampleRateConverter(std::unique_ptr<FFmpegResampling> resampling,
                                                   double inputSampleRate, double outputSampleRate)
    : resampling_(std::move(resampling))
    , inputSampleRate_(inputSampleRate)
    , outputSampleRate_(outputSampleRate) {}

AudioSampleRateConverter::~AudioSampleRateConverter() = default;

std::ptrdiff_t AudioSampleRateConverter::outputCapacity(std::ptrdiff_t inputFrames) const {
    return resampling_->outputCapacity(inputFrames);
}

std::ptrdiff_t AudioSampleRateConverter::convert(std::span<const float> input,
                                                 std::span<float> output) {
    std::ptrdiff_t produced = 0;
    throwIfFailed(resampling_->convert(input, output, produced));
    return produced;
}

std::ptrdiff_t AudioSampleRateConverter::flush(std::span<float> output) {
    std::ptrdiff_t produced = 0;
    throwIfFailed(resampling_->flush(output, produced));
    return produced;
}

} // namespace kestrune
