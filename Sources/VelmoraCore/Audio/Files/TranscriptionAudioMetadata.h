#pragma once

#include <QtGlobal>

namespace velmora {

// What a finished audio file holds, as the validator reads it.
struct TranscriptionAudioMetadata {
    // Size on disk in bytes.
    qint64 fileSizeBytes = 0;
    // Length in sample frames.
    qint64 frameCount = 0;
    // Hz.
    double sampleRate = 0.0;
    // frameCount / sampleRate when the rate is above 0, otherwise 0.
    double durationSeconds = 0.0;

    bool operator==(const TranscriptionAudioMetadata&) const = default;
};

} // namespace velmora
