#pragma once

#include "VelmoraCore/Audio/Capture/AudioChannelActivity.h"
#include "VelmoraCore/Audio/Sources/AudioSourceHealth.h"
#include "VelmoraCore/Contracts/Audio/AudioChannelPolicy.h"
#include "VelmoraCore/Contracts/Audio/AudioPCMBuffer.h"

#include <QList>

// Measures the channels of a multichannel buffer, judges them under a channel
// rule and reduces the buffer to one channel. Pure functions over one buffer;
// safe on the audio thread.
namespace velmora::AudioChannelProjector {

// A channel is active when its RMS is above this.
inline constexpr float activityThreshold = 0.0001F;
// A channel clips when its peak is at least this.
inline constexpr float clippingThreshold = 0.98F;
// The capture level is the loudest channel's RMS times this, at most 1.
inline constexpr float levelGain = 5.0F;

// The activity of channel `index` (counted from 1) with that RMS and peak,
// judged by the two thresholds above.
AudioChannelActivity activity(qint64 index, float rms, float peak);

// One activity per channel, in channel order; empty for a buffer without
// channels or frames.
QList<AudioChannelActivity> diagnostics(const AudioPCMBuffer& buffer);

// The loudest channel's RMS times levelGain, capped at 1; 0 without channels.
float captureLevel(const AudioPCMBuffer& buffer);

// specificChannel(n): clipping, ready or silent by channel n alone, or
// unavailable when there is no channel n. The other rules: clipping when any
// channel clips, else ready when any is active, else silent.
AudioSourceHealth health(const QList<AudioChannelActivity>& activities,
                         const AudioChannelPolicy& policy);
AudioSourceHealth health(const AudioPCMBuffer& buffer, const AudioChannelPolicy& policy);

// The one-channel signal the policy takes from the buffer: the chosen
// channel, the loudest channel (the first on a tie), or the mean of the
// active channels (of all channels when none is active). A one-channel
// buffer comes back as it is, sharing its samples; so does a buffer without
// frames. Throws AudioChannelProjectionError for a buffer without channels or
// a specific channel it does not have.
AudioPCMBuffer makeMonoBuffer(const AudioPCMBuffer& buffer, const AudioChannelPolicy& policy);

} // namespace velmora::AudioChannelProjector
