#pragma once

#include "VelmoraCore/Contracts/Audio/AudioHardwareWatch.h"

#include <QString>

#include <functional>
#include <memory>

namespace velmora {

class PulseConnection;

// Follows the sound server's input hardware: a source added or removed, or a
// new default source. Each such event calls the handler once, on the sound
// server's thread, so the handler must not block. Changes of a source's
// volume, mute or running state are not hardware changes and are not
// reported.
class PulseHardwareMonitor final : public AudioHardwareWatch {
public:
    using ChangeHandler = AudioHardwareWatch::ChangeHandler;

    // Connects to the server as clientName and subscribes. Throws
    // PlatformError (domain "PulseAudio") when the server cannot be reached
    // or refuses.
    explicit PulseHardwareMonitor(ChangeHandler handler, const QString& clientName = QStringLiteral(
                                                             "Dantrel device monitor"));
    // No handler call happens after this returns.
    ~PulseHardwareMonitor() override;
    PulseHardwareMonitor(const PulseHardwareMonitor&) = delete;
    PulseHardwareMonitor& operator=(const PulseHardwareMonitor&) = delete;

    // The monitor's connection, for other requests to the same server.
    const std::shared_ptr<PulseConnection>& connection() const { return connection_; }

    struct State;

private:
    // Declared first so it outlives the connection and its thread.
    std::unique_ptr<State> state_;
    std::shared_ptr<PulseConnection> connection_;
};

} // namespace velmora
