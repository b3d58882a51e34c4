/*
 * Queues samples at the back of one vector and hands them out from the front, each operation under
 * the same mutex. A consumer either copies a chunk and drops it once it is done, or takes
 * everything and puts it back if needed. Appends between those calls touch only the back, so the
 * copied front stays in place as long as nothing else removes or restores samples.
 */
#include "PendingSampleBuffer.h"

#include <algorithm>
#include <utility>

namespace kestrune {

void PendingSampleBuffer::append(std::span<const float> samples) {
    const std::lock_guard lock(mutex_);
    samples_.insert(samples_.end(), samples.begin(), samples.end());
}

void PendingSampleBuffer::appendConverted(const AudioPCMBuffer& buffer,
                                          const AudioConverter& converter) {
    const std::vector<float> converted = converter.resampleBuffer(buffer);
    // append() takes the lock itself; the mutex is not recursive, so it must not be held here.
    append(converted);
}

std::size_t PendingSampleBuffer::count() const {
    const std::lock_guard lock(mutex_);
    return samples_.size();
}

std::optional<std::vector<float>> PendingSampleBuffer::copyFront(std::size_t length) const {
    const std::lock_guard lock(mutex_);
    if (samples_.size() < length) {
        return std::nullopt;
    }
    return std::vector<float>(samples_.begin(),
                              samples_.begin() + static_cast<std::ptrdiff_t>(length));
}

std::optional<std::vector<float>> PendingSampleBuffer::copyRange(std::size_t offset,
                                                                 std::size_t length) const {
    const std::lock_guard lock(mutex_);
    // Subtracting after the first test avoids the wrap-around that offset + length could have.
    // With 100 samples pending, offset 60 and length 40 fit, length 41 does not.
    if (samples_.size() < offset || samples_.size() - offset < length) {
        return std::nullopt;
    }
    const auto first = samples_.begin() + static_cast<std::ptrdiff_t>(offset);
    return std::vector<float>(first, first + static_cast<std::ptrdiff_t>(length));
}

void PendingSampleBuffer::dropFront(std::size_t length) {
    const std::lock_guard lock(mutex_);
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(
                                                            std::min(length, samples_.size())));
}

std::vector<float> PendingSampleBuffer::takeAll() {
    const std::lock_guard lock(mutex_);
    return std::exchange(samples_, {});
}

void PendingSampleBuffer::restoreFront(std::vector<float> samples) {
    const std::lock_guard lock(mutex_);
    // Samples that arrived since the take go behind the restored ones, which keeps time order.
    samples.insert(samples.end(), samples_.begin(), samples_.end());
    samples_ = std::move(samples);
}

void PendingSampleBuffer::clear() {
    const std::lock_guard lock(mutex_);
    samples_.clear();
}

} // namespace kestrune
