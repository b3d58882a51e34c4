#pragma once

#include "VelmoraCore/Support/Process/FileDescriptor.h"

#include <QtGlobal>

#include <filesystem>
#include <mutex>
#include <optional>
#include <span>

struct sf_private_tag;

namespace velmora {

// A WAVE file of one or two channels of 32-bit IEEE float samples, written
// with libsndfile. The header is completed when the writer is destroyed, which
// closes the file; updateHeader() completes it earlier, and a writer given a
// header interval does so itself after each such stretch of audio, so that a
// program killed while writing leaves a file whose header counts all but its
// last moments.
//
// While the writer lives it holds an exclusive advisory lock (flock) on the
// file, which the system lets go when the writer or its process ends, however
// it ends: isBeingWritten() tells a file still being written from one left
// behind. write() and updateHeader() may be called from different threads.
class SoundFileWriter {
public:
    // The header interval of a recording that must survive the program's
    // death: a quarter of a second of audio.
    static constexpr double liveHeaderInterval = 0.25;

    // Creates (or replaces) the file. headerInterval is in seconds of audio;
    // none completes the header only at updateHeader() and at the end. Throws
    // PlatformError (domain "libsndfile") when it cannot be created. When
    // another holder has the file locked, it is written all the same,
    // unlocked.
    SoundFileWriter(const std::filesystem::path& path, int sampleRate, int channelCount = 1,
                    std::optional<double> headerInterval = std::nullopt);
    ~SoundFileWriter();
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    int sampleRate() const noexcept { return sampleRate_; }
    int channelCount() const noexcept { return channelCount_; }

    // Appends whole frames of interleaved samples, then brings the header up
    // to date when a header interval of audio has passed since it last was.
    // Throws PlatformError when they could not all be written.
    void write(std::span<const float> samples);
    // Writes the header for the frames written so far.
    void updateHeader();

    // Whether some writer, of this process or another, still has the file
    // open. False for a file that cannot be opened or is a link.
    static bool isBeingWritten(const std::filesystem::path& path);

private:
    const std::filesystem::path path_;
    // Released after the file is closed.
    FileDescriptor descriptor_;
    sf_private_tag* file_ = nullptr;
    int sampleRate_ = 0;
    int channelCount_ = 1;
    // Frames after which write() updates the header; 0 for never.
    qint64 headerIntervalFrames_ = 0;
    std::mutex mutex_;
    qint64 framesSinceHeaderUpdate_ = 0;
};

} // namespace velmora
