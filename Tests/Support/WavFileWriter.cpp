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
constexpr std::uint16_t bitsPerSample = 16;
constexpr std::uint32_t fmtChunkSize = 16;
constexpr std::size_t headerSize = 44;

template <typename T>
void put(std::string& bytes, T value) {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
}

template <typename T>
T get(const std::string& bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

} // namespace

void writeWavFile(const std::filesystem::path& path, const WavAudio& audio) {
    const auto dataSize = static_cast<std::uint32_t>(audio.samples.size() * sizeof(std::int16_t));
    const auto blockAlign = static_cast<std::uint16_t>(audio.channelCount * sizeof(std::int16_t));

    std::string bytes;
    bytes.reserve(headerSize + dataSize);
    bytes += "RIFF";
    put<std::uint32_t>(bytes, static_cast<std::uint32_t>(headerSize - 8) + dataSize);
    bytes += "WAVEfmt ";
    put<std::uint32_t>(bytes, fmtChunkSize);
    put<std::uint16_t>(bytes, pcmFormat);
    put<std::uint16_t>(bytes, static_cast<std::uint16_t>(audio.channelCount));
    put<std::uint32_t>(bytes, static_cast<std::uint32_t>(audio.sampleRate));
    put<std::uint32_t>(bytes, static_cast<std::uint32_t>(audio.sampleRate) * blockAlign);
    put<std::uint16_t>(bytes, blockAlign);
    put<std::uint16_t>(bytes, bitsPerSample);
    bytes += "data";
    put<std::uint32_t>(bytes, dataSize);
    for (const float sample : audio.samples) {
        const float clipped = std::clamp(sample, -1.0f, 1.0f);
        put<std::int16_t>(bytes, static_cast<std::int16_t>(std::lround(clipped * 32767.0f)));
    }

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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
    if (bytes.size() < headerSize || bytes.compare(0, 4, "RIFF") != 0 ||
        bytes.compare(8, 8, "WAVEfmt ") != 0 || bytes.compare(36, 4, "data") != 0 ||
        get<std::uint16_t>(bytes, 20) != pcmFormat ||
        get<std::uint16_t>(bytes, 34) != bitsPerSample) {
        throw std::runtime_error("not a 16-bit PCM WAV file: " + path.string());
    }
    const auto dataSize = get<std::uint32_t>(bytes, 40);
    if (bytes.size() < headerSize + dataSize) {
        throw std::runtime_error("truncated WAV file: " + path.string());
    }

    WavAudio audio;
    audio.channelCount = get<std::uint16_t>(bytes, 22);
    audio.sampleRate = static_cast<int>(get<std::uint32_t>(bytes, 24));
    audio.samples.resize(dataSize / sizeof(std::int16_t));
    for (std::size_t i = 0; i < audio.samples.size(); ++i) {
        const auto value = get<std::int16_t>(bytes, headerSize + i * sizeof(std::int16_t));
        audio.samples[i] = static_cast<float>(value) / 32767.0f;
    }
    return audio;
}

} // namespace dantrel::test
