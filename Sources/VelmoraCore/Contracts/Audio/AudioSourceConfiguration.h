#pragma once

#include "VelmoraCore/Contracts/Audio/AudioCaptureIntent.h"
#include "VelmoraCore/Contracts/Audio/AudioChannelPolicy.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceIdentity.h"

#include <QJsonObject>

#include <optional>

namespace velmora {

// The input chosen for one capture purpose: which device (none means the
// system's default input), how its channels become one signal, and whether
// its audio is kept as a track of its own.
struct AudioSourceConfiguration {
    AudioCaptureIntent intent = AudioCaptureIntent::dictation;
    std::optional<AudioSourceIdentity> source;
    AudioChannelPolicy channelPolicy = AudioChannelPolicy::automaticActiveChannel();
    bool storesSeparateTrack = false;

    bool operator==(const AudioSourceConfiguration&) const = default;

    // What a configuration without a source is called: "System Default".
    static const QString systemDefaultSourceName;

    // No source, the automatic channel rule, and a separate track for the two
    // meeting purposes only.
    static AudioSourceConfiguration defaultFor(AudioCaptureIntent intent);

    // {"intent", "source", "channelPolicy", "storesSeparateTrack"}; "source"
    // is written only when there is one.
    QJsonObject toJson() const;
    // "intent" (a known raw value), "channelPolicy" and "storesSeparateTrack"
    // are required; "source" may be absent or null. Any bad field fails the
    // whole value: throws AudioSourceDecodingError.
    static AudioSourceConfiguration fromJson(const QJsonObject& object);
};

} // namespace velmora
