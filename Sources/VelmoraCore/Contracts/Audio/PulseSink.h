#pragma once

#include <QString>

#include <cstdint>

namespace velmora {

// One playback device as the sound server lists it. The index is the device
// number; the name is stable across restarts.
struct PulseSink {
    std::uint32_t index = 0;
    QString name;
    QString description;
    std::uint32_t channelCount = 0;

    bool operator==(const PulseSink&) const = default;
};

} // namespace velmora
