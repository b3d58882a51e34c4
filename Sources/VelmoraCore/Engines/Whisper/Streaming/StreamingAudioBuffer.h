#pragma once

#include <QtGlobal>

#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

// The rolling audio of the running live-preview session, capped at a
// maximum length, which tells when enough new audio has arrived for another
// window. Every operation names the caller's session generation and does
// nothing for any other, so work of a stopped or superseded session never
// touches the audio of the current one. Generations only move forward.
//
// Safe from any thread: the capture thread appends while the main thread
// reads, each call holding a short lock of its own (no decode ever runs
// under it).
class StreamingAudioBuffer {
public:
    // maxSamples: the capacity, at least 0.
    StreamingAudioBuffer(qint64 sampleRate, qint64 maxSamples);
    StreamingAudioBuffer(const StreamingAudioBuffer&) = delete;
    StreamingAudioBuffer& operator=(const StreamingAudioBuffer&) = delete;

    qint64 sampleRate() const { return sampleRate_; }
    qint64 maxSamples() const { return maxSamples_; }

    // Enters `generation` with an empty buffer; false, changing nothing,
    // when the buffer already serves that generation or a later one.
    bool beginSession(quint64 generation);

    // Appends, then drops the oldest samples beyond the capacity (logged).
    void append(std::span<const float> samples, quint64 sessionGeneration);

    // A copy of the whole buffer once it holds more than one second of audio
    // and more than one second beyond the last window; nothing before.
    std::optional<std::vector<float>> snapshotIfReady(quint64 sessionGeneration) const;

    // Records that a window of `sampleCount` leading samples was transcribed
    // or given up.
    void markProcessed(qint64 sampleCount, quint64 sessionGeneration);

    // Hands out everything buffered and empties the buffer, staying in the
    // generation (for a consumer that takes the audio as it arrives).
    std::vector<float> takeSamples(quint64 sessionGeneration);

    // Leaves expectedGeneration for nextGeneration and hands out the buffer;
    // nothing (and no change) unless the buffer serves expectedGeneration
    // and nextGeneration is later.
    std::optional<std::vector<float>> finish(quint64 expectedGeneration, quint64 nextGeneration);
    // The same, discarding the audio.
    void invalidateAndClear(quint64 expectedGeneration, quint64 nextGeneration);

private:
    // The following run with mutex_ held.
    // Drops the oldest samples beyond the capacity; how many it dropped.
    qint64 trimIfNeeded();
    void clear();
    bool serves(quint64 generation) const { return sessionGeneration_ == generation; }
    bool canLeave(quint64 expectedGeneration, quint64 nextGeneration) const {
        return sessionGeneration_ == expectedGeneration && expectedGeneration < nextGeneration;
    }

    const qint64 sampleRate_;
    const qint64 maxSamples_;

    mutable std::mutex mutex_;
    std::vector<float> buffer_;
    qint64 lastProcessedSampleCount_ = 0;
    quint64 sessionGeneration_ = 0;
};

} // namespace velmora
