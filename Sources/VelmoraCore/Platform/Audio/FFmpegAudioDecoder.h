#pragma once

#include <QtGlobal>

#include <filesystem>
#include <memory>
#include <span>

namespace kestrune {
class FFmpegAudioDecoder;
}

namespace velmora {

// The first audio stream of a media file (any container and codec FFmpeg
// reads, audio or video), decoded to 32-bit float samples with one array per
// channel at the stream's own rate. Opening reads the container's stream
// information only; decoding starts with startDecoding(). Every failure
// throws PlatformError with the domain "FFmpeg", FFmpeg's error code and its
// text. Use from one thread at a time. The decoding itself is the package's
// (kestrune::FFmpegAudioDecoder), so one implementation decodes every file.
class FFmpegAudioDecoder {
public:
    explicit FFmpegAudioDecoder(const std::filesystem::path& path);
    ~FFmpegAudioDecoder();
    FFmpegAudioDecoder(const FFmpegAudioDecoder&) = delete;
    FFmpegAudioDecoder& operator=(const FFmpegAudioDecoder&) = delete;

    bool hasAudioStream() const noexcept;
    // A stream of moving pictures; embedded cover art does not count.
    bool hasVideoStream() const noexcept;
    // The audio stream's length in seconds, else the container's; NaN when
    // the file does not tell.
    double durationSeconds() const noexcept;
    // The audio stream's length in frames at its own rate (0 when unknown).
    qint64 frameCount() const noexcept;
    // Of the audio stream; 0 without one.
    int channelCount() const noexcept;
    int sampleRate() const noexcept;

    // Opens the audio stream's decoder. Throws for a file without an audio
    // stream or whose codec FFmpeg cannot decode.
    void startDecoding();

    // Decodes up to frameCapacity frames into channels (one array per
    // channel, channelCount() of them, each with room for frameCapacity
    // floats) and returns how many were written; 0 at the end of the stream.
    // A packet the decoder cannot decode is skipped, as FFmpeg's own tools
    // do (a damaged stream comes out short); a failure to read the container
    // or to allocate memory throws.
    qint64 read(std::span<float* const> channels, qint64 frameCapacity);

private:
    std::unique_ptr<kestrune::FFmpegAudioDecoder> decoder_;
};

} // namespace velmora
