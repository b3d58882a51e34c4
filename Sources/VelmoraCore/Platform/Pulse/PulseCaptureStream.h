#pragma once

#include "VelmoraCore/Contracts/Audio/AudioInputEngine.h"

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
    using InterruptionHandler = std::function<void(AudioInputEngine::Interruption)>;

    // An empty source name records from the server's default source.
    PulseCaptureStream(std::shared_ptr<PulseConnection> connection, QString sourceName,
                       PulseCaptureFormat format, SamplesHandler handler);
    ~PulseCaptureStream();
    PulseCaptureStream(const PulseCaptureStream&) = delete;
    PulseCaptureStream& operator=(const PulseCaptureStream&) = delete;

    // How long a recording stream may go without samples before the server
    // is asked whether it still answers: a frozen server keeps the stream
    // but sends nothing. A dozen deliveries' worth, so that the question is
    // put soon after a freeze; a busy machine's late delivery only asks.
    static constexpr std::chrono::milliseconds stallLimit{250};
    // How long that question may go unanswered before the server counts as
    // frozen (at the check after): as long as every other wait for the
    // server's answer.
    static constexpr std::chrono::milliseconds answerLimit{1000};

    // Called on the sound server's thread, at most once per start, when the
    // recording ends or goes astray without stop(): the server dropped the
    // stream (its source was removed), moved it to another source or
    // suspended its source (inputLost); or the server went (the connection
    // ended), or sent no samples and left a question unanswered for
    // answerLimit (soundServerLost). Set before start().
    void setInterruptionHandler(InterruptionHandler handler);

    // Connects the stream and waits until it records. Throws PlatformError
    // (domain "PulseAudio") when the source cannot be opened, with
    // PA_ERR_TIMEOUT when the server did not answer in time.
    void start();
    // Disconnects; no handler call happens after this returns.
    void stop();
    // The moment of a stop, without waiting: what the source captures from
    // now on is not handed on.
    void markStop();
    // Hands the handler what the source captured up to the stop (markStop(),
    // else this call) and the server has not delivered yet (the server's
    // latency: what sits in its buffers and the connection's), waiting at
    // most `limit` for it, then stops. A stream the server dropped, or a
    // server that does not answer, stops at once or at the limit.
    void stopAfterCapturedAudio(std::chrono::milliseconds limit);
    bool isRunning() const;

    // Internal to PulseCaptureStream.cpp.
    struct State;

private:
    std::shared_ptr<PulseConnection> connection_;
    std::unique_ptr<State> state_;
};

} // namespace velmora
