/*
 * Puts two questions to a PulseAudio server, whether a source opens for recording and whether a
 * monitor source is listed, and turns a PlatformError into an answer instead of passing it on. The
 * overloads without a connection make a temporary one and leave the work to the overloads that
 * take one.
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

} // namespace

// Only the two access codes count as a refusal. A code not listed, such as PA_ERR_NOENTITY for a
// source that does not exist, reads as unavailable.
PulseCaptureAccessProbe::Outcome PulseCaptureAccessProbe::outcomeOfError(int pulseErrorCode) {
    switch (pulseErrorCode) {
    case PA_ERR_ACCESS:
    case PA_ERR_AUTHKEY:
        return Outcome::refused;
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_INVALIDSERVER:
    case PA_ERR_TIMEOUT:
        return Outcome::noServer;
    default:
        return Outcome::unavailable;
    }
}

PulseCaptureAccessProbe::Outcome
PulseCaptureAccessProbe::openSource(const std::shared_ptr<PulseConnection>& connection,
                                    const QString& sourceName) {
    try {
        PulseCaptureStream stream(connection, sourceName, PulseCaptureFormat{},
                                  [](std::span<const float>) {});
        // start() waits until the stream is ready and throws otherwise, so getting past it proves
        // that the source opened. Samples that arrive before stop() are discarded.
        stream.start();
        stream.stop();
        return Outcome::opened;
    } catch (const PlatformError& error) {
        return outcomeOfError(error.code());
    }
}

bool PulseCaptureAccessProbe::hasMonitorSource(const PulseConnection& connection) {
    try {
        const std::vector<PulseSource> sources = connection.listSources();
        return std::ranges::any_of(sources,
                                   [](const PulseSource& source) { return source.isMonitor; });
    } catch (const PlatformError&) {
        // A failed listing gives the same answer as a list without a monitor source.
        return false;
    }
}

PulseCaptureAccessProbe::Outcome PulseCaptureAccessProbe::openSource(const QString& sourceName) {
    try {
        return openSource(std::make_shared<PulseConnection>(clientName), sourceName);
    } catch (const PlatformError& error) {
        return outcomeOfError(error.code());
    }
}

bool PulseCaptureAccessProbe::hasMonitorSource() {
    try {
        return hasMonitorSource(PulseConnection(clientName));
    } catch (const PlatformError&) {
        return false;
    }
}

} // namespace velmora
