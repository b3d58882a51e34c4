#pragma once

#include "Kestrune/Shared/Audio/FFmpegBackend.h"

#include <filesystem>
#include <memory>

namespace kestrune::ffmpeg {

// The module's AAC-LC writer into an M4A file (FFmpeg's "ipod" muxer), which
// mixes and resamples its float input to the output's layout on the way.
class FFmpegAacEncodingSession final : public FFmpegAacEncoding {
public:
    // Creates the file and writes its header; throws FFmpegFailure.
    FFmpegAacEncodingSession(const std::filesystem::path& path, const FFmpegAacFormat& output,
                             int inputChannelCount, int inputSampleRate);
    ~FFmpegAacEncodingSession() override;

    FFmpegStatus append(std::span<const float* const> channels,
                        std::int64_t frameCount) noexcept override;
    FFmpegStatus finish() noexcept override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace kestrune::ffmpeg
