#pragma once

#include "Kestrune/Shared/Audio/FFmpegBackend.h"

#include <memory>

struct SwrContext;

namespace kestrune::ffmpeg {

// The module's one-channel float sample-rate converter (libswresample).
class FFmpegResamplingSession final : public FFmpegResampling {
public:
    // None when libswresample refuses the rates or the settings.
    static std::unique_ptr<FFmpegResamplingSession> make(int inputSampleRate, int outputSampleRate,
                                                         bool best);
    ~FFmpegResamplingSession() override;

    std::ptrdiff_t outputCapacity(std::ptrdiff_t inputFrames) const noexcept override;
    FFmpegStatus convert(std::span<const float> input, std::span<float> output,
                         std::ptrdiff_t& produced) noexcept override;
    FFmpegStatus flush(std::span<float> output, std::ptrdiff_t& produced) noexcept override;

private:
    explicit FFmpegResamplingSession(SwrContext* context);

    SwrContext* context_;
};

} // namespace kestrune::ffmpeg
