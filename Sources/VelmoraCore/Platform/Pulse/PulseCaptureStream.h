#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace velmora {

class PulseConnection;

struct PulseCaptureFormat {
    std::uint32_t sampleRate = 16000;
    std::uint8_t channelCount = 1;

    bool operator==(const PulseCaptureFormat&) const = default;
};

// A record stream of 32-bit float samples from one source. The sound server
// converts to the requested format. Samples arrive interleaved on the sound
// server's thread, so the handler must not block.
class PulseCaptureStream {
public:
    using SamplesHandler = std::function<void(std::span<const float> interleavedSamples)>;
    using InterruptionHandler = std::function<void()>;

    // An empty source name records from the server's default source.
    PulseCaptureStream(std::shared_ptr<PulseConnection> connection, QString sourceName,
                       PulseCaptureFormat format, SamplesHandler handler);
    ~PulseCaptureStream();
    PulseCaptureStream(const PulseCaptureStream&) = delete;
    PulseCaptureStream& operator=(const PulseCaptureStream&) = delete;

    // How long a recording stream may go without samples before the server
    // is asked whether it still answers; unanswered for as long again, it
    // counts as lost: a frozen server keeps the stream but sends nothing. A
    // hundred times the 20 ms between deliveries, so that a busy machine's
    // late delivery never asks.
    static constexpr std::chrono::milliseconds stallLimit{2000};

    // Called on the sound server's thread, at most once per start, when the
    // recording ends or goes astray without stop(): the server dropped the
    // stream (its source was removed), moved it to another source,
    // suspended its source, or sent no samples and left a question
    // unanswered for two stallLimits. Set before
    // start().
    void setInterruptionHandler(InterruptionHandler handler);

    // Connects the stream and waits until it records. Throws PlatformError
    // (domain "PulseAudio") when the source cannot be opened, with
    // PA_ERR_TIMEOUT when the server did not answer in time.
    void start();
    // Disconnects; no handler call happens after this returns.
    void stop();
    bool isRunning() const;

    // Internal to PulseCaptureStream.cpp.
    struct State;

private:
    std::shared_ptr<PulseConnection> connection_;
    std::unique_ptr<State> state_;
};

} // namespace velmora
