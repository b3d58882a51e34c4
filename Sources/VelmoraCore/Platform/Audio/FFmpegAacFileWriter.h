#pragma once

#include <QtGlobal>

#include <filesystem>
#include <memory>
#include <span>

namespace kestrune {
class FFmpegAacEncoding;
}

namespace velmora {

// Writes audio as AAC-LC into an M4A file (FFmpeg's "ipod" muxer). Samples
// come in as 32-bit float, one array per channel, at any rate and channel
// count; they are mixed and resampled to the output's on the way, so a file
// of any length streams through in bounded memory. Every failure throws
// PlatformError with the domain "FFmpeg", FFmpeg's error code and its text;
// so does a missing FFmpeg back end (see kestrune::requireFFmpegBackend).
// The file is complete only after finish(); a writer destroyed before that
// leaves a partial file that the caller deletes. Use from one thread.
class FFmpegAacFileWriter {
public:
    struct Format {
        int sampleRate = 16'000;
        int channelCount = 1;
        qint64 bitRate = 32'000;

        bool operator==(const Format&) const = default;
    };

    // Creates the file and writes its header. Throws when there is no AAC
    // encoder, the file cannot be created, or the input's layout is unusable.
    FFmpegAacFileWriter(const std::filesystem::path& path, const Format& output,
                        int inputChannelCount, int inputSampleRate);
    ~FFmpegAacFileWriter();
    FFmpegAacFileWriter(const FFmpegAacFileWriter&) = delete;
    FFmpegAacFileWriter& operator=(const FFmpegAacFileWriter&) = delete;

    // Takes frameCount frames, inputChannelCount arrays of them.
    void append(std::span<const float* const> channels, qint64 frameCount);

    // Drains the resampler and the encoder and writes the file's index.
    void finish();

private:
    std::unique_ptr<kestrune::FFmpegAacEncoding> encoding_;
};

} // namespace velmora
