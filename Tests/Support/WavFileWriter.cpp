/*
 * Turns WavAudio into the bytes of a WAV file and back, with a fixed 44-byte header followed by
 * the samples. The writer builds the whole file in memory and writes it in one go; the reader
 * loads the whole file, checks the header and then picks fields by fixed offsets. Both sides share
 * the format constants and the sample width, so a change to the header layout has to be made in
 * both.
 */
#include "WavFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace dantrel::test {
namespace {

constexpr std::uint16_t pcmFormat = 1;
constexpr std::uint16_t ieeeFloatFormat = 3;
constexpr std::uint32_t fmtChunkSize = 16;
// The RIFF header takes 12 bytes, the fmt chunk 8 + 16 and the data chunk's header 8.
constexpr std::size_t headerSize = 44;

// Copies the value in the host's byte order, which is the order WAV wants on a little-endian
// machine.
template <typename T>
void put(std::string& bytes, T value) {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
}

// Does no bounds check: the caller must know that offset + sizeof(T) lies within bytes. The copy
// through memcpy also allows an unaligned offset.
template <typename T>
T get(const std::string& bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

std::uint16_t formatTag(WavSampleFormat format) {
    return format == WavSampleFormat::float32 ? ieeeFloatFormat : pcmFormat;
}

std::uint16_t bytesPerSample(WavSampleFormat format) {
    return format == WavSampleFormat::float32 ? 4 : 2;
}

} // namespace

void writeWavFile(const std::filesystem::path& path, const WavAudio& audio) {
    const std::uint16_t sampleBytes = bytesPerSample(audio.sampleFormat);
    // One second of mono 16-bit audio at 16000 Hz has 16000 samples: dataSize is 32000, blockAlign
    // 2 and the byte rate 32000.
    const auto dataSize = static_cast<std::uint32_t>(audio.samples.size() * sampleBytes);
    const auto blockAlign = static_cast<std::uint16_t>(audio.channelCount * sampleBytes);

    std::string bytes;
    bytes.reserve(headerSize + dataSize);
    bytes += "RIFF";
    // The RIFF size leaves out its own 8 bytes of tag and size, so 32000 bytes of data give 32036
    // in a file of 32044.
    put<std::uint32_t>(bytes, static_cast<std::uint32_t>(headerSize - 8) + dataSize);
    bytes += "WAVEfmt ";
    put<std::uint32_t>(bytes, fmtChunkSize);
    put<std::uint16_t>(bytes, formatTag(audio.sampleFormat));
    put<std::uint16_t>(bytes, static_cast<std::uint16_t>(audio.channelCount));
    put<std::uint32_t>(bytes, static_cast<std::uint32_t>(audio.sampleRate));
    put<std::uint32_t>(bytes, static_cast<std::uint32_t>(audio.sampleRate) * blockAlign);
    put<std::uint16_t>(bytes, blockAlign);
    put<std::uint16_t>(bytes, static_cast<std::uint16_t>(sampleBytes * 8));
    bytes += "data";
    put<std::uint32_t>(bytes, dataSize);
    for (const float sample : audio.samples) {
        if (audio.sampleFormat == WavSampleFormat::float32) {
            put<float>(bytes, sample);
            continue;
        }
        const float clipped = std::clamp(sample, -1.0f, 1.0f);
        // Scaling by 32767 maps -1 and 1 to -32767 and 32767; 0.5 gives 16383.5, which lround
        // takes away from zero to 16384.
        put<std::int16_t>(bytes, static_cast<std::int16_t>(std::lround(clipped * 32767.0f)));
    }

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, so that a failure while flushing is reported too.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write WAV file " + path.string());
    }
}

WavAudio readWavFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open WAV file " + path.string());
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The size is checked first, so every header offset read below exists. The data tag has to be
    // at 36, so a file with another chunk before its data is refused.
    if (bytes.size() < headerSize || bytes.compare(0, 4, "RIFF") != 0 ||
        bytes.compare(8, 8, "WAVEfmt ") != 0 || bytes.compare(36, 4, "data") != 0) {
        throw std::runtime_error("not a WAV file: " + path.string());
    }
    WavAudio audio;
    const auto tag = get<std::uint16_t>(bytes, 20);
    const auto bits = get<std::uint16_t>(bytes, 34);
    if (tag == pcmFormat && bits == 16) {
        audio.sampleFormat = WavSampleFormat::pcm16;
    } else if (tag == ieeeFloatFormat && bits == 32) {
        audio.sampleFormat = WavSampleFormat::float32;
    } else {
        throw std::runtime_error("not a 16-bit PCM or 32-bit float WAV file: " + path.string());
    }
    const auto dataSize = get<std::uint32_t>(bytes, 40);
    // Bytes after the data are allowed; fewer than the header promises are not.
    if (bytes.size() < headerSize + dataSize) {
        throw std::runtime_error("truncated WAV file: " + path.string());
    }

    const std::uint16_t sampleBytes = bytesPerSample(audio.sampleFormat);
    audio.channelCount = get<std::uint16_t>(bytes, 22);
    audio.sampleRate = static_cast<int>(get<std::uint32_t>(bytes, 24));
    audio.samples.resize(dataSize / sampleBytes);
    for (std::size_t i = 0; i < audio.samples.size(); ++i) {
        const std::size_t offset = headerSize + i * sampleBytes;
        // Divides by the same 32767 the writer multiplies by, so 32767 reads back as exactly 1.
        audio.samples[i] = audio.sampleFormat == WavSampleFormat::float32
                               ? get<float>(bytes, offset)
                               : static_cast<float>(get<std::int16_t>(bytes, offset)) / 32767.0f;
    }
    return audio;
}

} // namespace dantrel::test
