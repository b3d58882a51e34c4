#pragma once

#include <filesystem>
#include <vector>

namespace dantrel::test {

// How a WAV file stores its samples.
enum class WavSampleFormat {
    pcm16,   // 16-bit integers, the usual format of microphones and speech tools
    float32, // 32-bit IEEE floats, the format the application records in
};

// Interleaved samples in -1…1 with their format.
struct WavAudio {
    int sampleRate = 16000;
    int channelCount = 1;
    std::vector<float> samples{};
    WavSampleFormat sampleFormat = WavSampleFormat::pcm16;

    bool operator==(const WavAudio&) const = default;
};

// Writes a canonical WAV file (RIFF header, "fmt " and "data" chunks) in the
// audio's sample format. 16-bit samples are clipped to -1…1 and rounded to the
// nearest step; float samples are written unchanged. Throws
// std::runtime_error when the file cannot be written.
void writeWavFile(const std::filesystem::path& path, const WavAudio& audio);

// Reads back a file written by writeWavFile (chunks in that order), so a test
// can feed a decoder what a WAV file on disk holds. Throws std::runtime_error
// for anything else.
WavAudio readWavFile(const std::filesystem::path& path);

} // namespace dantrel::test
