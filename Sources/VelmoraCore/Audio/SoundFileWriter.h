#pragma once

#include <QtGlobal>

#include <filesystem>
#include <span>

struct sf_private_tag;

namespace velmora {

// A WAVE file of one channel of 32-bit IEEE float samples, written with
// libsndfile. The header is completed when the writer is destroyed, which
// closes the file.
class SoundFileWriter {
public:
    // Creates (or replaces) the file. Throws PlatformError (domain
    // "libsndfile") when it cannot be created.
    SoundFileWriter(const std::filesystem::path& path, int sampleRate);
    ~SoundFileWriter();
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    int sampleRate() const noexcept { return sampleRate_; }

    // Appends the samples. Throws PlatformError when they could not all be
    // written.
    void write(std::span<const float> samples);

private:
    sf_private_tag* file_ = nullptr;
    int sampleRate_ = 0;
};

} // namespace velmora
