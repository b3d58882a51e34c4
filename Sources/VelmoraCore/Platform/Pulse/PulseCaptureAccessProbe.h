#pragma once

#include "VelmoraCore/Contracts/Permissions/CaptureAccessWatch.h"

#include <QString>

#include <memory>

namespace velmora {

// Asks the sound server whether the program may capture audio: a capture
// source opens, or the server can be reached at all. Each question connects
// afresh and disconnects again, so a restarted server is noticed. Blocking;
// callable from any thread.
class PulseConnection;

class PulseCaptureAccessProbe {
public:
    using Outcome = CaptureAccessOutcome;

    PulseCaptureAccessProbe() = delete;

    // Opens a record stream on the source (the server's default source when
    // empty) and closes it at once.
    static Outcome openSource(const QString& sourceName = {});

    // True when the server lists a monitor source: the capture of what a
    // sink plays, which is how other applications' audio is recorded.
    static bool hasMonitorSource();

    // The same questions on a connection that is already open.
    static Outcome openSource(const std::shared_ptr<PulseConnection>& connection,
                              const QString& sourceName = {});
    static bool hasMonitorSource(const PulseConnection& connection);

    // How a failure the server reported (a PulseAudio error code) reads: a
    // refused connection, one the server ended, an unknown server or one
    // that did not answer in time mean there is no server.
    static Outcome outcomeOfError(int pulseErrorCode);
};

} // namespace velmora
