/*
 * Keeps all samples in one list, channel after channel, so a channel is a contiguous span starting
 * at index times frame length. Both factories create a silent buffer of the final size and fill it
 * through mutableChannel().
 */
#include "AudioPCMBuffer.h"

#include <algorithm>

namespace velmora {

// Negative counts become 0. Members initialise in declaration order, so samples_ must stay
// declared after the two clamped counts that size it.
AudioPCMBuffer::AudioPCMBuffer(double sampleRate, int channelCount, qsizetype frameLength)
    : sampleRate_(sampleRate)
    , channelCount_(std::max(channelCount, 0))
    , frameLength_(std::max<qsizetype>(frameLength, 0))
    , samples_(channelCount_ * frameLength_, 0.0F) {}

AudioPCMBuffer AudioPCMBuffer::fromChannels(double sampleRate,
                                            const QList<QList<float>>& channels) {
    qsizetype frames = 0;
    // With no channels min_element() returns the end iterator, which must not be dereferenced.
    if (!channels.isEmpty()) {
        frames =
            std::min_element(channels.begin(), channels.end(), [](const auto& a, const auto& b) {
                return a.size() < b.size();
            })->size();
    }
    AudioPCMBuffer buffer(sampleRate, static_cast<int>(channels.size()), frames);
    // Lists of 5, 3 and 4 samples give 3 frames; the surplus at their ends is not copied.
    for (int index = 0; index < buffer.channelCount(); ++index) {
        std::copy_n(channels[index].begin(), frames, buffer.mutableChannel(index).begin());
    }
    return buffer;
}

AudioPCMBuffer AudioPCMBuffer::fromInterleaved(double sampleRate, int channelCount,
                                               std::span<const float> samples) {
    // Avoids dividing by zero. 7 samples in 2 channels give 3 frames, and the last sample is
    // dropped.
    const qsizetype frames =
        channelCount > 0 ? static_cast<qsizetype>(samples.size()) / channelCount : 0;
    AudioPCMBuffer buffer(sampleRate, channelCount, frames);
    for (int index = 0; index < buffer.channelCount(); ++index) {
        const std::span<float> channel = buffer.mutableChannel(index);
        for (qsizetype frame = 0; frame < frames; ++frame) {
            channel[frame] = samples[frame * channelCount + index];
        }
    }
    return buffer;
}

std::span<const float> AudioPCMBuffer::channel(int index) const {
    Q_ASSERT(index >= 0 && index < channelCount_);
    return std::span(samples_.constData() + index * frameLength_, std::size_t(frameLength_));
}

std::span<float> AudioPCMBuffer::mutableChannel(int index) {
    Q_ASSERT(index >= 0 && index < channelCount_);
    // data() detaches a shared list first, so writing here leaves other copies of the buffer
    // unchanged.
    return std::span(samples_.data() + index * frameLength_, std::size_t(frameLength_));
}

} // namespace velmora
