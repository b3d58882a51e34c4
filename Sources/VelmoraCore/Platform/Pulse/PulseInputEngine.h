#pragma once

#include "VelmoraCore/Contracts/Audio/AudioInputEngine.h"
#include "VelmoraCore/Contracts/Audio/PulseSource.h"

#include <memory>
#include <optional>

namespace velmora {

class PulseCaptureStream;
class PulseConnection;
class PulseTapBuffering;

// An input engine over a PulseAudio (or PipeWire-Pulse) source. Device
// numbers are source indexes. The engine starts on the server's default
// source and records a source in its own rate and channel count. When the
// server cannot be reached or has no such source, the engine has no input:
// its format reads 0 Hz and 0 channels.
class PulseInputEngine final : public AudioInputEngine {
public:
    PulseInputEngine();
    ~PulseInputEngine() override;

    int setInputDevice(quint32 deviceNumber) override;
    Format inputFormat() const override;
    void installTap(int bufferFrames, TapHandler handler) override;
    void removeTap() override;
    void markStop() override;
    void removeTapAfterCapturedAudio(std::chrono::milliseconds limit) override;
    void start() override;
    void stop() override;
    void setInterruptionHandler(InterruptionHandler handler) override;
    bool isUnopenableSourceError(int soundServerErrorCode) const override;
    bool reachedSoundServer() const override { return connection_ != nullptr; }

private:
    std::shared_ptr<PulseConnection> connection_;
    std::optional<PulseSource> source_;
    int tapFrames_ = 0;
    TapHandler tap_;
    // Gathers the server's samples into the tap's buffers across the starts
    // of one tap, so that a pause loses no partial buffer.
    std::shared_ptr<PulseTapBuffering> buffering_;
    InterruptionHandler interruptionHandler_;
    std::unique_ptr<PulseCaptureStream> stream_;
};

} // namespace velmora
