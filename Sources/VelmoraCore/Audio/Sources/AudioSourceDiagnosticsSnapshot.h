#pragma once

#include "VelmoraCore/Audio/Capture/AudioChannelActivity.h"
#include "VelmoraCore/Audio/Sources/AudioSourceHealth.h"
#include "VelmoraCore/Contracts/Audio/AudioCaptureIntent.h"
#include "VelmoraCore/Contracts/Audio/AudioChannelPolicy.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// What a view shows about an input source at one moment.
struct AudioSourceDiagnosticsSnapshot {
    // The source's display name, or "System Default" without a source.
    QString sourceName;
    // The latest measurement, one entry per channel; empty before the first
    // buffer.
    QList<AudioChannelActivity> channels;
    AudioSourceHealth health = AudioSourceHealth::silent();
    // The rule the verdict was made under.
    AudioChannelPolicy channelPolicy = AudioChannelPolicy::automaticActiveChannel();
    // The purpose of the configuration under test.
    std::optional<AudioCaptureIntent> intent;

    bool operator==(const AudioSourceDiagnosticsSnapshot&) const = default;
};

} // namespace velmora
