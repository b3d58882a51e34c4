/*
 * Keeps a fixed-length level history and a silence timer that belong to one capture generation.
 * beginCapture and invalidateAndReset both advance the generation under the lock, so a block still
 * carrying the old number changes nothing in record or updateSilence.
 */
#include "AudioCaptureMeterState.h"

namespace velmora {

AudioCaptureMeterState::AudioCaptureMeterState() : levels_(historyLength, 0.0F) {}

quint64 AudioCaptureMeterState::generation() const {
    const std::lock_guard lock(mutex_);
    return generation_;
}

quint64 AudioCaptureMeterState::beginCapture() {
    const std::lock_guard lock(mutex_);
    ++generation_;
    resetLocked();
    return generation_;
}

std::optional<std::vector<float>> AudioCaptureMeterState::record(float level, quint64 generation) {
    const std::lock_guard lock(mutex_);
    if (generation != generation_) {
        return std::nullopt;
    }
    levels_.erase(levels_.begin());
    levels_.push_back(level);
    return levels_;
}

std::optional<bool> AudioCaptureMeterState::updateSilence(float level, float threshold,
                                                          ContinuousClock::Duration duration,
                                                          ContinuousClock::Instant at,
                                                          quint64 generation) {
    const std::lock_guard lock(mutex_);
    if (generation != generation_) {
        return std::nullopt;
    }
    // Written as a negation so that a NaN level counts as sound and clears the timer.
    if (!(level < threshold)) {
        silenceStartTime_.reset();
        return false;
    }
    if (!silenceStartTime_) {
        silenceStartTime_ = at;
        return false;
    }
    // With a 3 s duration, a quiet block at 10 s starts the timer and one at 13 s answers true;
    // the next quiet block starts a new count.
    if (at - *silenceStartTime_ >= duration) {
        silenceStartTime_.reset();
        return true;
    }
    return false;
}

AudioCaptureMeterState::Reset AudioCaptureMeterState::invalidateAndReset() {
    const std::lock_guard lock(mutex_);
    ++generation_;
    resetLocked();
    return Reset{generation_, levels_};
}

void AudioCaptureMeterState::resetLocked() {
    // Restores the full length, which record relies on when it erases the first element.
    levels_.assign(historyLength, 0.0F);
    silenceStartTime_.reset();
}

} // namespace velmora
