#pragma once

#include <filesystem>
#include <vector>

namespace dantrel::test {

// Interleaved samples in -1…1 with their format.
struct WavAudio {
    int sampleRate = 16000;
    int channelCount = 1;
    std::vector<float> samples;

    bool operator==(const WavAudio&) const = default;
};

// Writes a canonical 16-bit PCM WAV file (RIFF header, "fmt " and "data"
// chunks), the format microphones and speech tools usually produce. Samples
// are clipped to -1…1 and rounded to the nearest 16-bit step. Throws
// std::runtime_error when the file cannot be written.
void writeWavFile(const std::filesystem::path& path, const WavAudio& audio);

// Reads back a file written by writeWavFile (16-bit PCM, chunks in that
// order), so a test can feed a decoder what a WAV file on disk holds. Throws
// std::runtime_error for anything else.
WavAudio readWavFile(const std::filesystem::path& path);

} // namespace dantrel::test
