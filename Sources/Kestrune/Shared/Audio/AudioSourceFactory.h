#pragma once

#include "DiskBackedAudioSampleSource.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <filesystem>

namespace kestrune {

class FFmpegAudioDecoder;
class AudioSampleRateConverter;

// Converts an audio file, block by block, into a temporary headerless file
// of mono 32-bit float samples at a given rate
// ($TMPDIR/kestrune-streaming-<UUID>.raw) and maps it, so that an hour of
// audio is never held in memory at once. Holds no mutable state.
class AudioSourceFactory {
public:
    struct Result {
        DiskBackedAudioSampleSource source;
        // Seconds the preparation took.
        double loadDuration;
    };

    AudioSourceFactory();

    const AppLogger& logger() const { return logger_; }

    // Every failure is an AudioSourceError, and leaves no temporary file
    // behind. The caller calls cleanup() on the source when done.
    Result makeDiskBackedSource(const std::filesystem::path& audioFile, int targetSampleRate) const;

private:
    std::filesystem::path makeTemporaryURL() const;
    // Returns the number of samples written to the file.
    std::int64_t streamConvert(FFmpegAudioDecoder& audioFile, AudioSampleRateConverter& converter,
                               int handle) const;

    AppLogger logger_;
};

} // namespace kestrune
