#pragma once

#include <QtGlobal>

#include <filesystem>
#include <span>

struct sf_private_tag;

namespace velmora {

// A WAVE file of one or two channels of 32-bit IEEE float samples, written
// with libsndfile. The header is completed when the writer is destroyed, which
// closes the file; updateHeader() completes it earlier, so that a program
// killed while writing leaves a file that reads up to that point.
class SoundFileWriter {
public:
    // Creates (or replaces) the file. Throws PlatformError (domain
    // "libsndfile") when it cannot be created.
    SoundFileWriter(const std::filesystem::path& path, int sampleRate, int channelCount = 1);
    ~SoundFileWriter();
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    int sampleRate() const noexcept { return sampleRate_; }
    int channelCount() const noexcept { return channelCount_; }

    // Appends whole frames of interleaved samples. Throws PlatformError when
    // they could not all be written.
    void write(std::span<const float> samples);
    // Writes the header for the frames written so far.
    void updateHeader();

private:
    sf_private_tag* file_ = nullptr;
    int sampleRate_ = 0;
    int channelCount_ = 1;
};

} // namespace velmora
