/*
 * Answers each device request over a connection that lives for that one call; the device list and
 * the default name come from two queries made one after the other on it.
 */
#include "PulseDeviceServer.h"

#include "PulseConnection.h"

namespace velmora {

AudioDeviceServer::Inputs PulseDeviceServer::inputs() const {
    const PulseConnection connection;
    return Inputs{connection.listSources(), connection.defaultSourceName()};
}

AudioDeviceServer::Outputs PulseDeviceServer::outputs() const {
    const PulseConnection connection;
    return Outputs{connection.listSinks(), connection.defaultSinkName()};
}

void PulseDeviceServer::setDefaultOutput(std::uint32_t sinkIndex) const {
    const PulseConnection connection;
    connection.setDefaultSink(sinkIndex);
}

} // namespace velmora
