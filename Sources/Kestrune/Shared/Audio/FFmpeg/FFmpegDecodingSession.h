#pragma once

#include "Kestrune/Shared/Audio/FFmpegBackend.h"

#include <filesystem>
#include <memory>

namespace kestrune::ffmpeg {

// The module's decoder of a media file's first audio stream.
class FFmpegDecodingSession final : public FFmpegDecoding {
public:
    // Opens the file and reads its stream information; throws FFmpegFailure.
    explicit FFmpegDecodingSession(const std::filesystem::path& path);
    ~FFmpegDecodingSession() override;

    bool hasAudioStream() const noexcept override;
    bool hasVideoStream() const noexcept override;
    double durationSeconds() const noexcept override;
    int channelCount() const noexcept override;
    int sampleRate() const noexcept override;

    FFmpegStatus startDecoding() noexcept override;
    FFmpegStatus read(std::span<float* const> channels, std::int64_t frameCapacity,
                      std::int64_t& written) noexcept override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kestrune::ffmpeg
