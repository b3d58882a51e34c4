#include "AudioPCMBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace kestrune {
namespace {

template <typename Sample>
Sample loadSample(const std::byte* address) {
    Sample value;
    std::memcpy(&value, address, sizeof value);
    return value;
}

} // namespace

AudioPCMBuffer::AudioPCMBuffer(const AudioFormat& format, std::int64_t frameCapacity)
    : format_(format), frameCapacity_(frameCapacity) {
    const std::size_t bytes =
        std::size_t(frameCapacity) * std::size_t(format.channelCount) * format.bytesPerSample();
    storage_.assign((bytes + sizeof(double) - 1) / sizeof(double), 0.0);
}

std::optional<AudioPCMBuffer> AudioPCMBuffer::make(const AudioFormat& format,
                                                   std::int64_t frameCapacity) {
    if (!format.isValid() || frameCapacity < 0 ||
        frameCapacity > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return AudioPCMBuffer(format, frameCapacity);
}

std::optional<AudioPCMBuffer>
AudioPCMBuffer::fromChannels(double sampleRate, const std::vector<std::vector<float>>& channels) {
    std::size_t frames = channels.empty() ? 0 : channels.front().size();
    for (const std::vector<float>& channel : channels) {
        frames = std::min(frames, channel.size());
    }
    AudioFormat format{AudioFormat::CommonFormat::float32, sampleRate, int(channels.size()), false};
    std::optional<AudioPCMBuffer> buffer = make(format, std::int64_t(frames));
    if (!buffer) {
        return std::nullopt;
    }
    buffer->setFrameLength(std::int64_t(frames));
    for (std::size_t channel = 0; channel < channels.size(); ++channel) {
        std::copy_n(channels[channel].begin(), frames,
                    buffer->mutableFloatChannel(int(channel)).begin());
    }
    return buffer;
}

void AudioPCMBuffer::setFrameLength(std::int64_t frameLength) {
    frameLength_ = std::clamp<std::int64_t>(frameLength, 0, frameCapacity_);
}

int AudioPCMBuffer::planeCount() const {
    return format_.interleaved ? 1 : format_.channelCount;
}

std::span<const std::byte> AudioPCMBuffer::plane(int index) const {
    const std::size_t planeBytes = std::size_t(frameCapacity_) * format_.bytesPerSample() *
                                   std::size_t(format_.interleaved ? format_.channelCount : 1);
    const auto* base = reinterpret_cast<const std::byte*>(storage_.data());
    return {base + planeBytes * std::size_t(index), planeBytes};
}

std::span<std::byte> AudioPCMBuffer::mutablePlane(int index) {
    const std::span<const std::byte> bytes = std::as_const(*this).plane(index);
    return {const_cast<std::byte*>(bytes.data()), bytes.size()};
}

bool AudioPCMBuffer::hasFloatChannelData() const {
    return format_.commonFormat == AudioFormat::CommonFormat::float32;
}

std::span<const float> AudioPCMBuffer::floatChannel(int channel) const {
    if (!hasFloatChannelData() || format_.interleaved || channel < 0 ||
        channel >= format_.channelCount) {
        return {};
    }
    const auto* samples = reinterpret_cast<const float*>(plane(channel).data());
    return {samples, std::size_t(frameLength_)};
}

std::span<float> AudioPCMBuffer::mutableFloatChannel(int channel) {
    const std::span<const float> samples = std::as_const(*this).floatChannel(channel);
    return {const_cast<float*>(samples.data()), samples.size()};
}

float AudioPCMBuffer::sampleAsFloat(int channel, std::int64_t frame) const {
    const std::size_t size = format_.bytesPerSample();
    const std::byte* address =
        format_.interleaved
            ? plane(0).data() +
                  (std::size_t(frame) * std::size_t(format_.channelCount) + std::size_t(channel)) *
                      size
            : plane(channel).data() + std::size_t(frame) * size;
    switch (format_.commonFormat) {
    case AudioFormat::CommonFormat::float32:
        return loadSample<float>(address);
    case AudioFormat::CommonFormat::float64:
        return float(loadSample<double>(address));
    case AudioFormat::CommonFormat::int16:
        return float(loadSample<std::int16_t>(address)) / 32768.0F;
    case AudioFormat::CommonFormat::int32:
        return float(double(loadSample<std::int32_t>(address)) / 2147483648.0);
    }
    return 0.0F;
}

std::vector<float> AudioPCMBuffer::monoAverage() const {
    const int channels = format_.channelCount;
    std::vector<float> mono(std::size_t(frameLength_), 0.0F);
    if (channels == 1 && hasFloatChannelData() && !format_.interleaved) {
        const std::span<const float> samples = floatChannel(0);
        std::copy(samples.begin(), samples.end(), mono.begin());
        return mono;
    }
    const float scale = 1.0F / float(channels);
    for (std::int64_t frame = 0; frame < frameLength_; ++frame) {
        float sum = 0.0F;
        for (int channel = 0; channel < channels; ++channel) {
            sum += sampleAsFloat(channel, frame);
        }
        mono[std::size_t(frame)] = channels == 1 ? sum : sum * scale;
    }
    return mono;
}

} // namespace kestrune
