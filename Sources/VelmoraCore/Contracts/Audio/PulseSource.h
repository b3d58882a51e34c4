#pragma once

#include <QString>

#include <cstdint>

namespace velmora {

// One capture source as the sound server lists it. The index is the number
// other code stores as the device number; the name is stable across restarts.
struct PulseSource {
    std::uint32_t index = 0;
    QString name;
    QString description;
    // A monitor source hears what a sink plays rather than a microphone.
    bool isMonitor = false;
    // The server drives a sound card directly; false for software sources
    // (null sinks, remapped and virtual sources).
    bool isHardware = false;
    std::uint32_t channelCount = 0;
    std::uint32_t sampleRate = 0;

    bool operator==(const PulseSource&) const = default;
};

} // namespace velmora
