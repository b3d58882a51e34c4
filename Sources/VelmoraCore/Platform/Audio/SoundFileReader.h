#pragma once

#include <QtGlobal>

#include <filesystem>

struct sf_private_tag;

namespace velmora {

// An audio file opened for reading with libsndfile, which converts any of
// its sample formats to 32-bit float. Closed when destroyed.
class SoundFileReader {
public:
    // Throws PlatformError (domain "libsndfile") when the file cannot be
    // opened as audio.
    explicit SoundFileReader(const std::filesystem::path& path);
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    // Length in frames, as far as the file actually holds data.
    qint64 frameCount() const noexcept { return frameCount_; }
    int channelCount() const noexcept { return channelCount_; }
    int sampleRate() const noexcept { return sampleRate_; }

    // Reads up to frameCapacity interleaved frames into frames (room for
    // frameCapacity * channelCount() floats) and returns how many were read;
    // 0 at the end of the file. Throws PlatformError on a read error.
    qint64 readFrames(float* frames, qint64 frameCapacity);

private:
    sf_private_tag* file_ = nullptr;
    qint64 frameCount_ = 0;
    int channelCount_ = 0;
    int sampleRate_ = 0;
};

} // namespace velmora
