#pragma once

#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Kestrune/Shared/Audio/AudioPCMBuffer.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace kestrune {

// A streaming engine's pending 16 kHz samples behind a lock of their own.
// The lock is held only to copy samples in or out, never across a
// conversion or a model call, so an audio thread appending samples never
// waits for an inference running on the engine's processing thread.
class PendingSampleBuffer {
public:
    PendingSampleBuffer() = default;
    PendingSampleBuffer(const PendingSampleBuffer&) = delete;
    PendingSampleBuffer& operator=(const PendingSampleBuffer&) = delete;

    void append(std::span<const float> samples);
    // Converts the buffer outside the lock, then appends. A conversion
    // failure is passed on and nothing is appended.
    void appendConverted(const AudioPCMBuffer& buffer, const AudioConverter& converter);

    std::size_t count() const;

    // A copy of the first `length` samples when at least that many are
    // pending; they stay pending until dropFront() removes them, so a chunk
    // that fails is offered again.
    std::optional<std::vector<float>> copyFront(std::size_t length) const;
    // A copy of `length` samples from `offset` on, when that many are
    // pending there.
    std::optional<std::vector<float>> copyRange(std::size_t offset, std::size_t length) const;
    // Removes up to `length` samples from the front.
    void dropFront(std::size_t length);

    // Every pending sample; the buffer is left empty.
    std::vector<float> takeAll();
    // Puts samples taken earlier back in front of those appended since.
    void restoreFront(std::vector<float> samples);

    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<float> samples_;
};

} // namespace kestrune
