/*
 * Learns what can be recorded by trying it: one check starts and stops a capture stream on the
 * named source and discards the samples, the other searches the source list for a monitor. Each
 * opens a connection of its own and turns a PlatformError into a plain result.
 */
#include "PulseCaptureAccessProbe.h"

#include "PulseCaptureStream.h"
#include "PulseConnection.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <pulse/def.h>

#include <algorithm>
#include <memory>

namespace velmora {

namespace {

const QString clientName = QStringLiteral("Dantrel permission check");

bool isRefusal(const PlatformError& error) {
    return error.code() == PA_ERR_ACCESS || error.code() == PA_ERR_AUTHKEY;
}

} // namespace

PulseCaptureAccessProbe::Outcome PulseCaptureAccessProbe::openSource(const QString& sourceName) {
    try {
        auto connection = std::make_shared<PulseConnection>(clientName);
        PulseCaptureStream stream(connection, sourceName, PulseCaptureFormat{},
                                  [](std::span<const float>) {});
        stream.start();
        stream.stop();
        return Outcome::opened;
    } catch (const PlatformError& error) {
        // Other errors, such as PA_ERR_TIMEOUT, say nothing about permission and count as
        // unavailable.
        return isRefusal(error) ? Outcome::refused : Outcome::unavailable;
    }
}

bool PulseCaptureAccessProbe::hasMonitorSource() {
    try {
        const PulseConnection connection(clientName);
        const std::vector<PulseSource> sources = connection.listSources();
        return std::ranges::any_of(sources,
                                   [](const PulseSource& source) { return source.isMonitor; });
    } catch (const PlatformError&) {
        // False therefore also covers a server that could not be asked.
        return false;
    }
}

} // namespace velmora
