#include "PulseCaptureStream.h"

#include "PulseHandles.h"
#include "PulseReplyWait.h"

#include <pulse/rtclock.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace velmora {

struct PulseCaptureStream::State {
    QString sourceName;
    PulseCaptureFormat format;
    SamplesHandler handler;
    pa_threaded_mainloop* mainLoop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    InterruptionHandler interruptionHandler{};
    // Set once the stream records; an interruption is reported at most once
    // per start. Both are touched under the main-loop lock only.
    bool isRecording = false;
    bool wasInterrupted = false;
    // Deliveries and bytes delivered so far, and as many deliveries as the
    // last stall check saw; under the main-loop lock too.
    std::uint64_t deliveries = 0;
    std::uint64_t deliveredBytes = 0;
    std::uint64_t deliveriesAtLastCheck = 0;
    // Set while a stop waits for the last deliveries, which then wake it.
    bool stopAwaitsDeliveries = false;
    // While a stop asks the server how much was captured before it, what
    // arrives is held back; once it knows, nothing past that is handed on.
    bool holdsDeliveries = false;
    std::vector<float> heldSamples{};
    std::optional<std::uint64_t> deliveryLimit{};
    // When the stream began recording; the stop's question to the server,
    // and when it was put, by the wall clock (the server's timing reports
    // use it) and by the monotonic one.
    pa_usec_t recordingSince = 0;
    pa_operation* stopQuestion = nullptr;
    timeval stoppedAt{};
    pa_usec_t stoppedAfter = 0;
    pa_time_event* stallCheck = nullptr;
    // The question put to the server when a check period passed without
    // samples, and when it was put; unanswered for answerLimit, and still at
    // the check after (a client thread the machine held up reads the answer
    // only after its checks), the server is frozen.
    pa_operation* liveness = nullptr;
    pa_usec_t livenessAskedAt = 0;
    bool livenessOverdue = false;

    void releaseLiveness() {
        livenessOverdue = false;
        if (liveness != nullptr) {
            pa_operation_cancel(liveness);
            pa_operation_unref(liveness);
            liveness = nullptr;
        }
    }

    // Hands on samples the server delivered (held back, or cut at the
    // delivery limit, while a stop is under way).
    void receive(std::span<const float> samples) {
        const std::uint64_t first = deliveredBytes;
        deliveredBytes += samples.size_bytes();
        if (holdsDeliveries) {
            heldSamples.insert(heldSamples.end(), samples.begin(), samples.end());
            return;
        }
        handOnBelowTheLimit(samples, first);
    }

    // Ends the holding back: what was held goes on up to `limit` bytes of
    // the stream (none: all of it).
    void releaseHeldSamples(std::optional<std::uint64_t> limit) {
        holdsDeliveries = false;
        deliveryLimit = limit;
        const std::vector<float> held = std::exchange(heldSamples, {});
        handOnBelowTheLimit(held, deliveredBytes - held.size() * sizeof(float));
    }

    void handOnBelowTheLimit(std::span<const float> samples, std::uint64_t firstByte) {
        if (deliveryLimit) {
            if (firstByte >= *deliveryLimit) {
                return;
            }
            // Whole frames only.
            const std::size_t frame = format.channelCount;
            const std::size_t room = (*deliveryLimit - firstByte) / sizeof(float) / frame * frame;
            samples = samples.first(std::min(samples.size(), room));
        }
        if (!samples.empty()) {
            handler(samples);
        }
    }

    void reportInterruption(AudioInputEngine::Interruption interruption) {
        if (!isRecording || wasInterrupted || !interruptionHandler) {
            return;
        }
        wasInterrupted = true;
        interruptionHandler(interruption);
    }

    // Why the stream stopped: the server's end takes the connection with it.
    AudioInputEngine::Interruption lossOfStream() const {
        return PA_CONTEXT_IS_GOOD(pa_context_get_state(context))
                   ? AudioInputEngine::Interruption::inputLost
                   : AudioInputEngine::Interruption::soundServerLost;
    }
};

namespace {

void handleStreamStateChange(pa_stream* stream, void* userData) {
    auto* state = static_cast<PulseCaptureStream::State*>(userData);
    pa_threaded_mainloop_signal(state->mainLoop, 0);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
        state->reportInterruption(state->lossOfStream());
    }
}

void handleStreamMoved(pa_stream* /*stream*/, void* userData) {
    static_cast<PulseCaptureStream::State*>(userData)->reportInterruption(
        AudioInputEngine::Interruption::inputLost);
}

void handleStreamSuspended(pa_stream* stream, void* userData) {
    if (pa_stream_is_suspended(stream) == 1) {
        static_cast<PulseCaptureStream::State*>(userData)->reportInterruption(
            AudioInputEngine::Interruption::inputLost);
    }
}

void clearStreamCallbacks(pa_stream* stream) {
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_moved_callback(stream, nullptr, nullptr);
    pa_stream_set_suspended_callback(stream, nullptr, nullptr);
}

void deliverSamples(pa_stream* stream, size_t /*length*/, void* userData) {
    auto* state = static_cast<PulseCaptureStream::State*>(userData);
    ++state->deliveries;
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        if (pa_stream_peek(stream, &data, &bytes) < 0) {
            return;
        }
        if (bytes == 0) {
            break; // buffer empty
        }
        if (data != nullptr) {
            state->receive(std::span(static_cast<const float*>(data), bytes / sizeof(float)));
        } else {
            // A hole in the stream: the server dropped data; report silence.
            const std::vector<float> silence(bytes / sizeof(float), 0.0F);
            state->receive(silence);
        }
        pa_stream_drop(stream);
    }
    if (state->stopAwaitsDeliveries) {
        pa_threaded_mainloop_signal(state->mainLoop, 0);
    }
}

pa_usec_t microseconds(std::chrono::milliseconds duration) {
    return static_cast<pa_usec_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
}

void ignoreServerInfo(pa_context* /*context*/, const pa_server_info* /*info*/, void* /*data*/) {}

// A frozen server keeps the stream but sends nothing. A check period without
// a delivery asks the server a small question; a source that is only slow
// (some deliver seconds at a time) lets the server answer it, a frozen server
// leaves it unanswered for answerLimit and a check more, which ends the
// recording as the server's loss does.
void checkForStall(pa_mainloop_api* /*api*/, pa_time_event* event, const struct timeval* /*time*/,
                   void* userData) {
    auto* state = static_cast<PulseCaptureStream::State*>(userData);
    const pa_usec_t now = pa_rtclock_now();
    if (state->deliveries != state->deliveriesAtLastCheck) {
        state->deliveriesAtLastCheck = state->deliveries;
        state->releaseLiveness();
    } else if (state->liveness != nullptr &&
               pa_operation_get_state(state->liveness) == PA_OPERATION_RUNNING) {
        if (state->livenessOverdue) {
            state->releaseLiveness();
            state->reportInterruption(AudioInputEngine::Interruption::soundServerLost);
            return;
        }
        state->livenessOverdue =
            now - state->livenessAskedAt >= microseconds(PulseCaptureStream::answerLimit);
    } else {
        state->releaseLiveness();
        state->liveness = pa_context_get_server_info(state->context, ignoreServerInfo, nullptr);
        state->livenessAskedAt = now;
        if (state->liveness == nullptr) {
            state->reportInterruption(AudioInputEngine::Interruption::soundServerLost);
            return;
        }
    }
    pa_context_rttime_restart(state->context, event,
                              now + microseconds(PulseCaptureStream::stallLimit));
}

void signalMainLoop(pa_stream* /*stream*/, int /*success*/, void* userData) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userData), 0);
}

bool isReady(pa_stream* stream) {
    return pa_stream_get_state(stream) == PA_STREAM_READY;
}

// How many bytes the source had captured for the stream by `moment`, by the
// server's latest timing report, that the stream has not handed on: what the
// server still holds for it, what is on the way and what the client library
// holds, less what the source captured between that moment and the report
// (a busy server answers late). The report's time is the server's clock where
// it runs beside this one, as a local server does, else the client library's
// estimate. None when the report cannot tell.
std::optional<std::int64_t> undeliveredBytes(pa_stream* stream, const timeval& moment) {
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    if (timing == nullptr || timing->read_index_corrupt || timing->write_index_corrupt) {
        return std::nullopt;
    }
    const pa_sample_spec* spec = pa_stream_get_sample_spec(stream);
    // The source's own buffer holds what it captured but has not passed on.
    const auto inTheSource = static_cast<std::int64_t>(pa_usec_to_bytes(timing->source_usec, spec));
    const auto sinceTheMoment = pa_timeval_cmp(&timing->timestamp, &moment) > 0
                                    ? static_cast<std::int64_t>(pa_usec_to_bytes(
                                          pa_timeval_diff(&timing->timestamp, &moment), spec))
                                    : 0;
    return timing->write_index + inTheSource - sinceTheMoment - timing->read_index;
}

// The moment of a stop: asks the server how much the source has captured,
// and holds back what arrives from now on until it answers. The caller holds
// the main-loop lock.
void askForCapturedAudio(PulseCaptureStream::State& state) {
    pa_stream* const stream = state.stream;
    if (stream == nullptr || state.stopQuestion != nullptr || !state.isRecording ||
        state.wasInterrupted || !isReady(stream)) {
        return;
    }
    pa_gettimeofday(&state.stoppedAt);
    state.stoppedAfter = pa_rtclock_now();
    state.stopQuestion = pa_stream_update_timing_info(stream, signalMainLoop, state.mainLoop);
    state.holdsDeliveries = state.stopQuestion != nullptr;
}

// Waits until the stream has handed on what its source captured up to the
// stop, or the limit passes. The caller holds the main-loop lock.
void awaitCapturedAudio(const PulseConnection::Handles& handles, PulseCaptureStream::State& state,
                        std::chrono::milliseconds limit) {
    askForCapturedAudio(state);
    pa_operation* const question = std::exchange(state.stopQuestion, nullptr);
    if (question == nullptr) {
        state.releaseHeldSamples(std::nullopt);
        return;
    }
    pa_stream* const stream = state.stream;
    PulseReplyWait wait(handles, limit);
    const bool answered = wait.until([&] {
        return pa_operation_get_state(question) != PA_OPERATION_RUNNING || !isReady(stream);
    });
    if (!answered) {
        pa_operation_cancel(question);
    }
    pa_operation_unref(question);
    const std::optional<std::int64_t> undelivered =
        answered && isReady(stream) ? undeliveredBytes(stream, state.stoppedAt) : std::nullopt;
    if (!undelivered) {
        state.releaseHeldSamples(std::nullopt);
        return;
    }
    // A server need not count what its own graph still holds (PipeWire's
    // reports none of it): as much audio as the stream has been recording
    // counts too.
    const std::uint64_t recorded = pa_usec_to_bytes(
        state.stoppedAfter > state.recordingSince ? state.stoppedAfter - state.recordingSince : 0,
        pa_stream_get_sample_spec(stream));
    const std::uint64_t enough = std::max<std::uint64_t>(
        recorded, static_cast<std::uint64_t>(std::max<std::int64_t>(
                      0, static_cast<std::int64_t>(state.deliveredBytes) + *undelivered)));
    state.releaseHeldSamples(enough);
    state.stopAwaitsDeliveries = true;
    wait.until([&] { return state.deliveredBytes >= enough || !isReady(stream); });
    state.stopAwaitsDeliveries = false;
}

// PA_OK once the stream records, else why it does not. The caller holds the
// main-loop lock.
int awaitRecording(const PulseConnection::Handles& handles, pa_stream* stream) {
    PulseReplyWait wait(handles);
    const bool answered = wait.until([&] {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!answered) {
        return PA_ERR_TIMEOUT;
    }
    return pa_stream_get_state(stream) == PA_STREAM_READY ? PA_OK : contextFailure(handles.context);
}

} // namespace

PulseCaptureStream::PulseCaptureStream(std::shared_ptr<PulseConnection> connection,
                                       QString sourceName, PulseCaptureFormat format,
                                       SamplesHandler handler)
    : connection_(std::move(connection))
    , state_(std::make_unique<State>(State{.sourceName = std::move(sourceName),
                                           .format = format,
                                           .handler = std::move(handler),
                                           .mainLoop = connection_->handles().mainLoop,
                                           .context = connection_->handles().context})) {}

PulseCaptureStream::~PulseCaptureStream() {
    stop();
}

void PulseCaptureStream::start() {
    if (isRunning()) {
        return;
    }
    const PulseConnection::Handles& handles = connection_->handles();
    const PulseLock lock(handles.mainLoop);

    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, state_->format.sampleRate,
                              state_->format.channelCount};
    pa_stream* stream = pa_stream_new(handles.context, "Dantrel capture", &spec, nullptr);
    if (stream == nullptr) {
        throwPulseError(contextFailure(handles.context));
    }
    state_->isRecording = false;
    state_->wasInterrupted = false;
    pa_stream_set_state_callback(stream, handleStreamStateChange, state_.get());
    pa_stream_set_read_callback(stream, deliverSamples, state_.get());

    // Small fragments keep level meters responsive: about 20 ms per delivery.
    const uint32_t fragmentBytes = static_cast<uint32_t>(pa_usec_to_bytes(20'000, &spec));
    const pa_buffer_attr attributes{static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                                    static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                                    fragmentBytes};
    const QByteArray device = state_->sourceName.toUtf8();
    const char* deviceName = state_->sourceName.isEmpty() ? nullptr : device.constData();
    int failure = PA_OK;
    if (pa_stream_connect_record(stream, deviceName, &attributes, PA_STREAM_ADJUST_LATENCY) < 0) {
        failure = contextFailure(handles.context);
    } else {
        failure = awaitRecording(handles, stream);
    }
    if (failure != PA_OK) {
        // A stream the server never answered for goes with its connection,
        // which no longer reads as ready.
        clearStreamCallbacks(stream);
        pa_stream_unref(stream);
        throwPulseError(failure);
    }
    pa_stream_set_moved_callback(stream, handleStreamMoved, state_.get());
    pa_stream_set_suspended_callback(stream, handleStreamSuspended, state_.get());
    state_->isRecording = true;
    state_->recordingSince = pa_rtclock_now();
    state_->stream = stream;
    state_->deliveriesAtLastCheck = state_->deliveries;
    state_->stallCheck = pa_context_rttime_new(
        handles.context, pa_rtclock_now() + microseconds(stallLimit), checkForStall, state_.get());
}

void PulseCaptureStream::stop() {
    if (state_->stream == nullptr) {
        return;
    }
    const PulseLock lock(state_->mainLoop);
    if (state_->stallCheck != nullptr) {
        pa_threaded_mainloop_get_api(state_->mainLoop)->time_free(state_->stallCheck);
        state_->stallCheck = nullptr;
    }
    state_->releaseLiveness();
    if (pa_operation* const question = std::exchange(state_->stopQuestion, nullptr)) {
        pa_operation_cancel(question);
        pa_operation_unref(question);
    }
    clearStreamCallbacks(state_->stream);
    state_->isRecording = false;
    pa_stream_disconnect(state_->stream);
    pa_stream_unref(state_->stream);
    state_->stream = nullptr;
}

void PulseCaptureStream::markStop() {
    if (state_->stream != nullptr) {
        const PulseLock lock(state_->mainLoop);
        askForCapturedAudio(*state_);
    }
}

void PulseCaptureStream::stopAfterCapturedAudio(std::chrono::milliseconds limit) {
    if (state_->stream != nullptr) {
        const PulseLock lock(state_->mainLoop);
        awaitCapturedAudio(connection_->handles(), *state_, limit);
    }
    stop();
}

void PulseCaptureStream::setInterruptionHandler(InterruptionHandler handler) {
    const PulseLock lock(state_->mainLoop);
    state_->interruptionHandler = std::move(handler);
}

bool PulseCaptureStream::isRunning() const {
    return state_->stream != nullptr;
}

} // namespace velmora
