/*
 * Keeps the audio in one vector, with a count of the leading samples already handled and the
 * generation being served, all guarded by one mutex. Public operations compare the caller's
 * generation with the stored one under that lock before they touch the audio. beginSession(),
 * finish() and invalidateAndClear() move the generation forward, and the private helpers rely on
 * the lock their caller already holds.
 */
#include "StreamingAudioBuffer.h"

#include "VelmoraCore/Engines/Whisper/Streaming/StreamingWhisperLog.h"

#include <algorithm>
#include <utility>

namespace velmora {

StreamingAudioBuffer::StreamingAudioBuffer(qint64 sampleRate, qint64 maxSamples)
    : sampleRate_(sampleRate), maxSamples_(std::max<qint64>(maxSamples, 0)) {}

bool StreamingAudioBuffer::beginSession(quint64 generation) {
    const std::lock_guard lock(mutex_);
    // An equal generation is refused too, so a session is entered once and generation 0, the
    // initial value, can't be begun.
    if (sessionGeneration_ >= generation) {
        return false;
    }
    sessionGeneration_ = generation;
    clear();
    return true;
}

void StreamingAudioBuffer::append(std::span<const float> samples, quint64 sessionGeneration) {
    qint64 trimmed = 0;
    {
        const std::lock_guard lock(mutex_);
        if (!serves(sessionGeneration)) {
            return;
        }
        buffer_.insert(buffer_.end(), samples.begin(), samples.end());
        trimmed = trimIfNeeded();
    }
    // Logged after the lock is released, so writing the message holds up no other caller.
    if (trimmed > 0) {
        qCCritical(lcStreamingWhisper,
                   "Streaming buffer exceeded cap — trimmed %lld samples from front",
                   static_cast<long long>(trimmed));
    }
}

std::optional<std::vector<float>>
StreamingAudioBuffer::snapshotIfReady(quint64 sessionGeneration) const {
    const std::lock_guard lock(mutex_);
    const auto count = static_cast<qint64>(buffer_.size());
    // With a rate of 16000 and 40000 samples processed, 56000 samples are still too few and 56001
    // are enough.
    if (!serves(sessionGeneration) || count <= sampleRate_ ||
        count <= lastProcessedSampleCount_ + sampleRate_) {
        return std::nullopt;
    }
    return buffer_;
}

void StreamingAudioBuffer::markProcessed(qint64 sampleCount, quint64 sessionGeneration) {
    const std::lock_guard lock(mutex_);
    if (serves(sessionGeneration)) {
        lastProcessedSampleCount_ = sampleCount;
    }
}

std::vector<float> StreamingAudioBuffer::takeSamples(quint64 sessionGeneration) {
    const std::lock_guard lock(mutex_);
    if (!serves(sessionGeneration)) {
        return {};
    }
    std::vector<float> taken = std::exchange(buffer_, {});
    lastProcessedSampleCount_ = 0;
    return taken;
}

std::optional<std::vector<float>> StreamingAudioBuffer::finish(quint64 expectedGeneration,
                                                               quint64 nextGeneration) {
    const std::lock_guard lock(mutex_);
    if (!canLeave(expectedGeneration, nextGeneration)) {
        return std::nullopt;
    }
    sessionGeneration_ = nextGeneration;
    std::vector<float> finished = std::exchange(buffer_, {});
    lastProcessedSampleCount_ = 0;
    return finished;
}

void StreamingAudioBuffer::invalidateAndClear(quint64 expectedGeneration, quint64 nextGeneration) {
    const std::lock_guard lock(mutex_);
    if (canLeave(expectedGeneration, nextGeneration)) {
        sessionGeneration_ = nextGeneration;
        clear();
    }
}

qint64 StreamingAudioBuffer::trimIfNeeded() {
    const auto excess = static_cast<qint64>(buffer_.size()) - maxSamples_;
    if (excess <= 0) {
        return 0;
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + excess);
    // The count is measured from the front of the buffer, so it moves with the cut: with a cap of
    // 100, 130 samples and 50 processed, 30 are dropped and 20 remain processed. It stops at 0
    // when the cut goes past it.
    lastProcessedSampleCount_ = std::max<qint64>(lastProcessedSampleCount_ - excess, 0);
    return excess;
}

void StreamingAudioBuffer::clear() {
    buffer_.clear();
    lastProcessedSampleCount_ = 0;
}

} // namespace velmora
