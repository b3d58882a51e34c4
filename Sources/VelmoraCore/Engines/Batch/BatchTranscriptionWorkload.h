#pragma once

#include <QtGlobal>

#include <optional>

namespace velmora {

// A long transcription job and, once known, its length in whole minutes.
struct BatchTranscriptionWorkload {
    enum class Kind {
        fileImport,    // an imported audio or video file
        meetingImport, // an imported meeting recording
        meetingTrack,  // one track of a captured meeting
    };

    Kind kind = Kind::fileImport;
    std::optional<qint64> durationMinutes{};

    bool operator==(const BatchTranscriptionWorkload&) const = default;

    static BatchTranscriptionWorkload fileImport(std::optional<qint64> durationMinutes);
    static BatchTranscriptionWorkload meetingImport(std::optional<qint64> durationMinutes);
    static BatchTranscriptionWorkload meetingTrack(std::optional<qint64> durationMinutes);

    // The same job with durationMinutes filled from a duration in seconds
    // when it was absent: rounded up to whole minutes, at least 1. A duration
    // that is not a finite number leaves it absent.
    BatchTranscriptionWorkload resolved(double durationSeconds) const;
};

} // namespace velmora
