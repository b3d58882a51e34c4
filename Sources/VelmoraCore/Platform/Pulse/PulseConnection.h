#pragma once

#include "VelmoraCore/Contracts/Audio/PulseSink.h"
#include "VelmoraCore/Contracts/Audio/PulseSource.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velmora {

// A connection to the PulseAudio (or PipeWire-Pulse) server, driven by its own
// threaded main loop. Construction connects and waits until the server is
// ready; failures throw PlatformError (domain "PulseAudio", the server's
// error code). No call waits on the server longer than a second (see
// PulseReplyWait): a server that does not answer within it fails the call
// with PA_ERR_TIMEOUT, as an unreachable one fails with its own code.
class PulseConnection {
public:
    struct Handles;

    explicit PulseConnection(const QString& clientName = QStringLiteral("Dantrel"));
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    std::vector<PulseSource> listSources() const;
    std::optional<QString> defaultSourceName() const;
    std::vector<PulseSink> listSinks() const;
    std::optional<QString> defaultSinkName() const;
    // Makes the sink with this index the server's default output. Throws
    // PlatformError (domain "PulseAudio") when there is no such sink or the
    // server refuses.
    void setDefaultSink(std::uint32_t sinkIndex) const;

    // False once the server has gone away, dropped the connection or left a
    // call unanswered; such a connection stays unusable, and a new one has
    // to be made.
    bool isReady() const;

    // The main loop and context, for the stream classes of this folder.
    const Handles& handles() const { return *handles_; }

private:
    std::unique_ptr<Handles> handles_;
};

} // namespace velmora
