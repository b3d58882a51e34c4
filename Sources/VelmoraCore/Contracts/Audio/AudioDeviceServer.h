#pragma once

#include "VelmoraCore/Contracts/Audio/PulseSink.h"
#include "VelmoraCore/Contracts/Audio/PulseSource.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

// The sound server's devices, asked afresh on every call. Usable from any
// thread. Every call throws PlatformError when the server cannot be reached
// or refuses.
class AudioDeviceServer {
public:
    // The capture sources in the server's order, and the default's name.
    struct Inputs {
        std::vector<PulseSource> sources;
        std::optional<QString> defaultSourceName;
    };
    // The playback devices in the server's order, and the default's name.
    struct Outputs {
        std::vector<PulseSink> sinks;
        std::optional<QString> defaultSinkName;
    };

    AudioDeviceServer() = default;
    virtual ~AudioDeviceServer() = default;
    AudioDeviceServer(const AudioDeviceServer&) = delete;
    AudioDeviceServer& operator=(const AudioDeviceServer&) = delete;

    virtual Inputs inputs() const = 0;
    virtual Outputs outputs() const = 0;
    // Makes the playback device with this index the server's default; also
    // throws when there is no such device.
    virtual void setDefaultOutput(std::uint32_t sinkIndex) const = 0;
};

} // namespace velmora
