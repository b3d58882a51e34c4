#pragma once

#include "VelmoraCore/Contracts/Audio/AudioDeviceServer.h"

namespace velmora {

// The PulseAudio (or PipeWire-Pulse) server's devices; each call opens a
// connection of its own and closes it again, so a restarted server is found.
class PulseDeviceServer final : public AudioDeviceServer {
public:
    Inputs inputs() const override;
    Outputs outputs() const override;
    void setDefaultOutput(std::uint32_t sinkIndex) const override;
};

} // namespace velmora
