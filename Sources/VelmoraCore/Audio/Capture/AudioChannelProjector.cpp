/*
 * Reduces each channel to an RMS and a peak, then uses those figures to report activity, a capture
 * level and a health state, or to pick the channels for a mono signal. Activities number channels
 * from 1 while buffer access and the local helpers count from 0, so code crossing between them
 * adds or subtracts 1. diagnostics feeds both health and the mixing rule, whereas the automatic
 * rule ranks channels by RMS alone. The functions keep no state between calls.
 */
#include "AudioChannelProjector.h"

#include "VelmoraCore/Audio/Capture/AudioChannelProjectionError.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace velmora::AudioChannelProjector {
namespace {

// Single-precision sum of squares in sixteen running sums, then four, then
// one sample at a time: the compiler vectorises the lanes without having to
// reorder float additions.
float sumOfSquares(std::span<const float> samples) {
    // With 39 samples, two wide steps take 32, one narrow step adds 4 more to lanes 0 to 3, and
    // the last 3 go to rest. Float addition depends on order, so another lane layout can change
    // the low bits of the result.
    constexpr std::size_t wide = 16;
    constexpr std::size_t narrow = 4;
    std::array<float, wide> lanes{};
    std::size_t position = 0;
    for (; position + wide <= samples.size(); position += wide) {
        for (std::size_t lane = 0; lane < wide; ++lane) {
            lanes[lane] += samples[position + lane] * samples[position + lane];
        }
    }
    for (; position + narrow <= samples.size(); position += narrow) {
        for (std::size_t lane = 0; lane < narrow; ++lane) {
            lanes[lane] += samples[position + lane] * samples[position + lane];
        }
    }
    float rest = 0.0F;
    for (; position < samples.size(); ++position) {
        rest += samples[position] * samples[position];
    }
    float sum = 0.0F;
    for (const float lane : lanes) {
        sum += lane;
    }
    return sum + rest;
}

float rootMeanSquare(std::span<const float> samples) {
    // Dividing by a size of zero would give not-a-number. As an example, 0.5, -0.5, 0.5, -0.5 has
    // squares summing to 1, a mean of 0.25 and an RMS of 0.5.
    if (samples.empty()) {
        return 0.0F;
    }
    return std::sqrt(sumOfSquares(samples) / static_cast<float>(samples.size()));
}

float peakOf(std::span<const float> samples) {
    float peak = 0.0F;
    for (const float sample : samples) {
        peak = std::max(peak, std::fabs(sample));
    }
    return peak;
}

// The 0-based index of the channel with the largest RMS, the first one on a
// tie; none without channels.
std::optional<int> dominantChannelIndex(const AudioPCMBuffer& buffer) {
    std::optional<int> dominant;
    float loudest = 0.0F;
    for (int index = 0; index < buffer.channelCount(); ++index) {
        const float rms = rootMeanSquare(buffer.channel(index));
        // The empty optional lets channel 0 in even at RMS 0; the strict comparison keeps the
        // earlier channel, so 0.1, 0.3, 0.3 gives index 1.
        if (!dominant || rms > loudest) {
            dominant = index;
            loudest = rms;
        }
    }
    return dominant;
}

// The mean of the given channels (0-based, assumed valid) at every frame.
AudioPCMBuffer monoBuffer(const AudioPCMBuffer& buffer, const std::vector<int>& channelIndices) {
    if (buffer.channelCount() == 0 || channelIndices.empty()) {
        throw AudioChannelProjectionError::unsupportedBufferFormat();
    }
    if (buffer.frameLength() == 0) {
        return buffer;
    }
    AudioPCMBuffer mono(buffer.sampleRate(), 1, buffer.frameLength());
    const std::span<float> output = mono.mutableChannel(0);
    for (const int index : channelIndices) {
        const std::span<const float> input = buffer.channel(index);
        for (std::size_t frame = 0; frame < output.size(); ++frame) {
            // Sums first and divides after, so mono has to start out as zeros. Two channels at 0.2
            // and 0.6 add up to 0.8 and end as 0.4.
            output[frame] += input[frame];
        }
    }
    // The divisor counts the channels mixed, not those in the buffer, so one active channel of a
    // stereo pair keeps its full level.
    const auto count = static_cast<float>(channelIndices.size());
    for (float& sample : output) {
        sample /= count;
    }
    return mono;
}

} // namespace

AudioChannelActivity activity(qint64 index, float rms, float peak) {
    return {
        .index = index,
        .rms = rms,
        .peak = peak,
        .isActive = rms > activityThreshold,
        .isClipping = peak >= clippingThreshold,
    };
}

QList<AudioChannelActivity> diagnostics(const AudioPCMBuffer& buffer) {
    QList<AudioChannelActivity> activities;
    if (buffer.channelCount() == 0 || buffer.frameLength() == 0) {
        return activities;
    }
    activities.reserve(buffer.channelCount());
    for (int index = 0; index < buffer.channelCount(); ++index) {
        const std::span<const float> samples = buffer.channel(index);
        activities.append(activity(index + 1, rootMeanSquare(samples), peakOf(samples)));
    }
    return activities;
}

float captureLevel(const AudioPCMBuffer& buffer) {
    float loudest = 0.0F;
    for (int index = 0; index < buffer.channelCount(); ++index) {
        loudest = std::max(loudest, rootMeanSquare(buffer.channel(index)));
    }
    // An RMS of 0.1 reads as 0.5; anything from 0.2 up reads as 1.
    return std::min(loudest * levelGain, 1.0F);
}

AudioSourceHealth health(const QList<AudioChannelActivity>& activities,
                         const AudioChannelPolicy& policy) {
    if (const std::optional<qint64> channel = policy.channel()) {
        // Matched by the stored number rather than the list position, so a list without that
        // number answers unavailable, as an empty one does.
        const auto chosen = std::find_if(
            activities.begin(), activities.end(),
            [&](const AudioChannelActivity& activity) { return activity.index == *channel; });
        if (chosen == activities.end()) {
            return AudioSourceHealth::unavailable(
                AudioChannelProjectionError::channelUnavailableDescription(*channel));
        }
        // Tested before isActive, because a clipping channel is normally active too and would
        // otherwise be reported as ready.
        if (chosen->isClipping) {
            return AudioSourceHealth::clipping();
        }
        return chosen->isActive ? AudioSourceHealth::ready() : AudioSourceHealth::silent();
    }
    const auto any = [&](bool AudioChannelActivity::*flag) {
        return std::any_of(activities.begin(), activities.end(),
                           [flag](const AudioChannelActivity& activity) { return activity.*flag; });
    };
    if (any(&AudioChannelActivity::isClipping)) {
        return AudioSourceHealth::clipping();
    }
    return any(&AudioChannelActivity::isActive) ? AudioSourceHealth::ready()
                                                : AudioSourceHealth::silent();
}

AudioSourceHealth health(const AudioPCMBuffer& buffer, const AudioChannelPolicy& policy) {
    return health(diagnostics(buffer), policy);
}

AudioPCMBuffer makeMonoBuffer(const AudioPCMBuffer& buffer, const AudioChannelPolicy& policy) {
    const int channels = buffer.channelCount();
    if (channels == 0) {
        throw AudioChannelProjectionError::unsupportedBufferFormat();
    }
    switch (policy.kind()) {
    case AudioChannelPolicy::Kind::specificChannel: {
        // A missing number becomes 0, which the range check rejects.
        const qint64 channel = policy.channel().value_or(0);
        // Comes before the one-channel shortcut, so asking for channel 2 of a mono buffer throws
        // instead of returning channel 1. It also bounds the value before the narrowing cast to
        // int.
        if (channel < 1 || channel > channels) {
            throw AudioChannelProjectionError::channelUnavailable(channel);
        }
        if (channels == 1) {
            return buffer;
        }
        return monoBuffer(buffer, {static_cast<int>(channel - 1)});
    }
    case AudioChannelPolicy::Kind::automaticActiveChannel:
        if (channels == 1) {
            return buffer;
        }
        return monoBuffer(buffer, {dominantChannelIndex(buffer).value_or(0)});
    case AudioChannelPolicy::Kind::mixActiveChannels: {
        if (channels == 1) {
            return buffer;
        }
        std::vector<int> active;
        for (const AudioChannelActivity& activity : diagnostics(buffer)) {
            if (activity.isActive) {
                active.push_back(static_cast<int>(activity.index - 1));
            }
        }
        // Reached when no channel is active or the buffer has no frames; monoBuffer would throw on
        // an empty list.
        if (active.empty()) {
            for (int index = 0; index < channels; ++index) {
                active.push_back(index);
            }
        }
        return monoBuffer(buffer, active);
    }
    }
    Q_UNREACHABLE();
    return buffer;
}

} // namespace velmora::AudioChannelProjector
