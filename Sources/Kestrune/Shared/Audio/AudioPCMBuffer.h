#pragma once

#include "AudioFormat.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kestrune {

// PCM audio of any AudioFormat, with room for frameCapacity frames of which
// the first frameLength are valid. An interleaved format keeps one plane of
// frames; otherwise each channel has a plane of its own.
class AudioPCMBuffer {
public:
    // None for an invalid format or a capacity outside 0 … 2^32 - 1.
    static std::optional<AudioPCMBuffer> make(const AudioFormat& format,
                                              std::int64_t frameCapacity);
    // Non-interleaved 32-bit float at sampleRate, one plane per list; the
    // frame length is that of the shortest list. None when the lists do not
    // make a valid format.
    static std::optional<AudioPCMBuffer>
    fromChannels(double sampleRate, const std::vector<std::vector<float>>& channels);

    const AudioFormat& format() const { return format_; }
    std::int64_t frameCapacity() const { return frameCapacity_; }
    std::int64_t frameLength() const { return frameLength_; }
    // Clamped to 0 … frameCapacity().
    void setFrameLength(std::int64_t frameLength);

    int planeCount() const;
    // The bytes of one plane, frameCapacity() frames long.
    std::span<const std::byte> plane(int index) const;
    std::span<std::byte> mutablePlane(int index);

    // True for 32-bit float samples, interleaved or not.
    bool hasFloatChannelData() const;
    // The valid samples of one channel of a non-interleaved 32-bit float
    // buffer; empty for any other format.
    std::span<const float> floatChannel(int channel) const;
    std::span<float> mutableFloatChannel(int channel);

    // Sample `frame` of `channel` as a float, whatever the sample type
    // (integers scaled to -1 … 1).
    float sampleAsFloat(int channel, std::int64_t frame) const;
    // The first frameLength() frames reduced to one channel: per frame the
    // channels summed in order from 0, times 1 / channelCount.
    std::vector<float> monoAverage() const;

private:
    AudioPCMBuffer(const AudioFormat& format, std::int64_t frameCapacity);

    AudioFormat format_;
    std::int64_t frameCapacity_ = 0;
    std::int64_t frameLength_ = 0;
    // Plane after plane; doubles keep every sample type aligned.
    std::vector<double> storage_;
};

} // namespace kestrune
