#pragma once

#include "AudioFormat.h"
#include "AudioPCMBuffer.h"
#include "AudioSampleBuffer.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace kestrune {

// Turns any audio the engines receive (files, PCM buffers, timed sample
// buffers, bare samples) into mono 32-bit float samples at the target rate.
// Files are decoded with FFmpeg and averaged to mono chunk by chunk, and the
// chunks run through one libswresample pass at its best quality. Buffers of one or
// two channels are averaged to mono and resampled by libswresample; buffers
// of three or more channels are averaged and resampled by linear
// interpolation. Holds no state between calls, so one converter may serve
// concurrent calls.
class AudioConverter {
public:
    // The target is used unchanged; without one it is 16 kHz mono float.
    explicit AudioConverter(std::optional<AudioFormat> targetFormat = std::nullopt,
                            bool debug = false);
    // Mono float at sampleRate.
    explicit AudioConverter(double sampleRate, bool debug = false);

    const AudioFormat& targetFormat() const { return targetFormat_; }
    bool debug() const { return debug_; }
    const AppLogger& logger() const { return logger_; }

    // Errors of opening or reading the file pass through unchanged
    // (PlatformError); an empty result means the file held no audio.
    std::vector<float> resampleAudioFile(const std::filesystem::path& path) const;
    std::vector<float> resampleBuffer(const AudioPCMBuffer& buffer) const;
    // The samples are taken to be mono.
    std::vector<float> resample(std::span<const float> samples, double sampleRate) const;
    std::vector<float> resampleSampleBuffer(const AudioSampleBuffer& sampleBuffer) const;

    // A PCM buffer with the same samples in the sample buffer's own format.
    static AudioPCMBuffer extractAudioPCMBuffer(const AudioSampleBuffer& sampleBuffer);

private:
    bool isTargetFormat(const AudioFormat& format) const;
    std::vector<float> resampleMono(std::span<const float> samples, double fromRate,
                                    double toRate) const;
    void logConversion(std::size_t inputFrames, std::size_t outputFrames) const;
    std::vector<float> convertBuffer(const AudioPCMBuffer& buffer, const AudioFormat& format) const;
    std::vector<float> linearResample(const AudioPCMBuffer& buffer,
                                      const AudioFormat& format) const;

    AppLogger logger_;
    AudioFormat targetFormat_;
    bool debug_;
};

} // namespace kestrune
