#pragma once

#include <QJsonObject>
#include <QtGlobal>

#include <optional>

namespace velmora {

// The measurement of one input channel over one stretch of audio.
struct AudioChannelActivity {
    // Channel number, counted from 1 in the source's channel order.
    qint64 index = 0;
    // Root mean square of the channel's samples.
    float rms = 0.0F;
    // Largest absolute sample value.
    float peak = 0.0F;
    // rms is above 0.0001.
    bool isActive = false;
    // peak is at least 0.98.
    bool isClipping = false;

    bool operator==(const AudioChannelActivity&) const = default;

    // {"index", "rms", "peak", "isActive", "isClipping"}; rms and peak are
    // written in the shortest form that reads back as the same float.
    QJsonObject toJson() const;
    // All five keys are required, with a whole number for "index", numbers
    // for "rms" and "peak" and Booleans for the flags; anything else yields
    // nothing.
    static std::optional<AudioChannelActivity> fromJson(const QJsonObject& object);
};

} // namespace velmora
