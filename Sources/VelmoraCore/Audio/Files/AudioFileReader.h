#pragma once

#include <QtGlobal>

#include <filesystem>
#include <memory>
#include <span>

namespace velmora {

class FFmpegAudioDecoder;

// An imported audio file opened for reading in its processing format: 32-bit
// float samples, one array per channel, at the file's own rate and channel
// count. Opens any audio container FFmpeg decodes, but no movie: a file
// with a video stream is read through the movie path of the converter
// instead. Use from one thread at a time.
class AudioFileReader {
public:
    // The domain and code of the PlatformError for a file holding video.
    static const QString movieFileErrorDomain;
    static constexpr int movieFileErrorCode = 1;

    // Throws PlatformError: FFmpeg's own (domain "FFmpeg") when the file
    // cannot be opened or has no audio stream it can decode, and
    // movieFileErrorDomain for a file with a video stream.
    explicit AudioFileReader(const std::filesystem::path& path);
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // Length in frames as the file states it; the stream may end earlier.
    qint64 length() const noexcept { return length_; }
    int channelCount() const noexcept { return channelCount_; }
    double sampleRate() const noexcept { return sampleRate_; }
    // Frames read so far.
    qint64 framePosition() const noexcept { return framePosition_; }

    // Reads up to frameCapacity frames into channels (channelCount() arrays,
    // each with room for frameCapacity floats) and returns how many were
    // read; 0 at the end. Throws PlatformError when the file cannot be read.
    qint64 read(std::span<float* const> channels, qint64 frameCapacity);

private:
    std::unique_ptr<FFmpegAudioDecoder> decoder_;
    qint64 length_ = 0;
    int channelCount_ = 0;
    double sampleRate_ = 0.0;
    qint64 framePosition_ = 0;
};

} // namespace velmora
