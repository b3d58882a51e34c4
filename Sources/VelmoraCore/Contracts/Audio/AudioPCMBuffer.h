#pragma once

#include <QList>
#include <QtGlobal>

#include <span>

namespace velmora {

// A stretch of 32-bit float audio with one sample array per channel (not
// interleaved). Copies share their samples until one of them writes through
// mutableChannel(), so handing a buffer on costs no copy.
class AudioPCMBuffer {
public:
    // No channels, no frames, sample rate 0.
    AudioPCMBuffer() = default;
    // frameLength frames of silence on each channel.
    AudioPCMBuffer(double sampleRate, int channelCount, qsizetype frameLength);

    // One list of samples per channel; the frame length is that of the
    // shortest list.
    static AudioPCMBuffer fromChannels(double sampleRate, const QList<QList<float>>& channels);
    // Frames of channelCount samples each; a trailing partial frame is
    // dropped.
    static AudioPCMBuffer fromInterleaved(double sampleRate, int channelCount,
                                          std::span<const float> samples);

    double sampleRate() const noexcept { return sampleRate_; }
    int channelCount() const noexcept { return channelCount_; }
    qsizetype frameLength() const noexcept { return frameLength_; }

    // The samples of channel index (0-based, below channelCount()).
    std::span<const float> channel(int index) const;
    std::span<float> mutableChannel(int index);

    bool operator==(const AudioPCMBuffer&) const = default;

private:
    double sampleRate_ = 0.0;
    int channelCount_ = 0;
    qsizetype frameLength_ = 0;
    // Channel after channel, frameLength_ samples each.
    QList<float> samples_;
};

} // namespace velmora
