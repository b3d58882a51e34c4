/*
 * Opens a connection to the sound server and turns the PulseAudio library's asynchronous queries
 * into blocking calls. A caller takes the main-loop lock, sends a query with a request struct on
 * its own stack and waits; the loop thread runs the callback, which fills the struct and signals
 * the loop to wake the caller. The loop and context are raw handles that releaseHandles frees, on
 * destruction and when construction fails.
 */
#include "PulseConnection.h"

#include "PulseHandles.h"
#include "PulseReplyWait.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <algorithm>

namespace velmora {

void throwPulseError(int code) {
    throw PlatformError(QStringLiteral("PulseAudio"), code, QString::fromUtf8(pa_strerror(code)));
}

// The constructor takes PA_OK to mean connected, so returning it for a failure without a recorded
// cause would let a broken connection pass.
int contextFailure(pa_context* context) {
    const int code = pa_context_errno(context);
    return code == PA_OK ? PA_ERR_UNKNOWN : code;
}

namespace {

void signalOnStateChange(pa_context* /*context*/, void* mainLoop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(mainLoop), 0);
}

// PA_OK once the context is ready, else why it is not.
int awaitReady(const PulseConnection::Handles& handles) {
    PulseReplyWait wait(handles);
    // A failed or terminated context ends the wait too, so a refused connection is reported at
    // once with its own code instead of as a timeout.
    const bool answered = wait.until([&] {
        const pa_context_state_t state = pa_context_get_state(handles.context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!answered) {
        return PA_ERR_TIMEOUT;
    }
    return pa_context_get_state(handles.context) == PA_CONTEXT_READY
               ? PA_OK
               : contextFailure(handles.context);
}

// Call without the main-loop lock: stopping joins the loop thread, which may need the lock to
// finish. Once that thread is gone no callback can run, so the context needs no locking, and it
// goes before the loop it was built on. Clearing the handles makes a second call do nothing.
void releaseHandles(PulseConnection::Handles& handles) {
    if (handles.mainLoop == nullptr) {
        return;
    }
    pa_threaded_mainloop_stop(handles.mainLoop);
    if (handles.context != nullptr) {
        pa_context_disconnect(handles.context);
        pa_context_unref(handles.context);
    }
    pa_threaded_mainloop_free(handles.mainLoop);
    handles = {};
}

} // namespace

PulseConnection::PulseConnection(const QString& clientName)
    : handles_(std::make_unique<Handles>()) {
    handles_->mainLoop = pa_threaded_mainloop_new();
    if (handles_->mainLoop == nullptr) {
        throwPulseError(PA_ERR_INTERNAL);
    }
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(handles_->mainLoop);
    handles_->context = pa_context_new(api, clientName.toUtf8().constData());
    if (handles_->context == nullptr) {
        releaseHandles(*handles_);
        throwPulseError(PA_ERR_INTERNAL);
    }
    pa_context_set_state_callback(handles_->context, signalOnStateChange, handles_->mainLoop);

    int failure = PA_OK;
    {
        // The lock keeps the loop thread from running callbacks until awaitReady waits, so no
        // state change is missed in between. The scope ends before releaseHandles, which needs the
        // lock free.
        const PulseLock lock(handles_->mainLoop);
        if (pa_context_connect(handles_->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(handles_->mainLoop) < 0) {
            failure = contextFailure(handles_->context);
        } else {
            failure = awaitReady(*handles_);
        }
    }
    if (failure != PA_OK) {
        // The destructor does not run when a constructor throws, and handles_ alone would free
        // only the struct, not the loop and context.
        releaseHandles(*handles_);
        throwPulseError(failure);
    }
}

PulseConnection::~PulseConnection() {
    releaseHandles(*handles_);
}

namespace {

struct SourceListRequest {
    pa_threaded_mainloop* mainLoop;
    std::vector<PulseSource> sources;
};

// Called once per source with eol 0, then once more with eol nonzero and no source, so two sources
// make three calls. Only the closing call wakes the caller.
void collectSource(pa_context* /*context*/, const pa_source_info* info, int eol, void* userData) {
    auto* request = static_cast<SourceListRequest*>(userData);
    if (eol != 0 || info == nullptr) {
        pa_threaded_mainloop_signal(request->mainLoop, 0);
        return;
    }
    // The info and its strings last only for this call, so what is kept is copied. A valid
    // monitor_of_sink index marks a source that carries a sink's output.
    request->sources.push_back(PulseSource{
        .index = info->index,
        .name = QString::fromUtf8(info->name),
        .description = QString::fromUtf8(info->description),
        .isMonitor = info->monitor_of_sink != PA_INVALID_INDEX,
        .isHardware = (info->flags & PA_SOURCE_HARDWARE) != 0,
        .channelCount = info->sample_spec.channels,
        .sampleRate = info->sample_spec.rate,
    });
}

struct ServerInfoRequest {
    pa_threaded_mainloop* mainLoop;
    std::optional<QString> defaultSource;
    std::optional<QString> defaultSink = std::nullopt;
};

// Serves both default-name queries: it fills both names and each caller takes one. A name the
// server does not give stays nullopt.
void readServerInfo(pa_context* /*context*/, const pa_server_info* info, void* userData) {
    auto* request = static_cast<ServerInfoRequest*>(userData);
    if (info != nullptr && info->default_source_name != nullptr) {
        request->defaultSource = QString::fromUtf8(info->default_source_name);
    }
    if (info != nullptr && info->default_sink_name != nullptr) {
        request->defaultSink = QString::fromUtf8(info->default_sink_name);
    }
    pa_threaded_mainloop_signal(request->mainLoop, 0);
}

struct SinkListRequest {
    pa_threaded_mainloop* mainLoop;
    std::vector<PulseSink> sinks;
};

void collectSink(pa_context* /*context*/, const pa_sink_info* info, int eol, void* userData) {
    auto* request = static_cast<SinkListRequest*>(userData);
    if (eol != 0 || info == nullptr) {
        pa_threaded_mainloop_signal(request->mainLoop, 0);
        return;
    }
    request->sinks.push_back(PulseSink{
        .index = info->index,
        .name = QString::fromUtf8(info->name),
        .description = QString::fromUtf8(info->description),
        .channelCount = info->sample_spec.channels,
    });
}

struct SuccessRequest {
    pa_threaded_mainloop* mainLoop;
    bool succeeded = false;
};

void readSuccess(pa_context* /*context*/, int success, void* userData) {
    auto* request = static_cast<SuccessRequest*>(userData);
    request->succeeded = success != 0;
    pa_threaded_mainloop_signal(request->mainLoop, 0);
}

} // namespace

std::vector<PulseSource> PulseConnection::listSources() const {
    SourceListRequest request{handles_->mainLoop, {}};
    const PulseLock lock(handles_->mainLoop);
    waitForOperation(*handles_,
                     pa_context_get_source_info_list(handles_->context, collectSource, &request));
    return std::move(request.sources);
}

std::optional<QString> PulseConnection::defaultSourceName() const {
    ServerInfoRequest request{handles_->mainLoop, std::nullopt};
    const PulseLock lock(handles_->mainLoop);
    waitForOperation(*handles_,
                     pa_context_get_server_info(handles_->context, readServerInfo, &request));
    return request.defaultSource;
}

std::vector<PulseSink> PulseConnection::listSinks() const {
    SinkListRequest request{handles_->mainLoop, {}};
    const PulseLock lock(handles_->mainLoop);
    waitForOperation(*handles_,
                     pa_context_get_sink_info_list(handles_->context, collectSink, &request));
    return std::move(request.sinks);
}

std::optional<QString> PulseConnection::defaultSinkName() const {
    ServerInfoRequest request{handles_->mainLoop, std::nullopt};
    const PulseLock lock(handles_->mainLoop);
    waitForOperation(*handles_,
                     pa_context_get_server_info(handles_->context, readServerInfo, &request));
    return request.defaultSink;
}

bool PulseConnection::isReady() const {
    const PulseLock lock(handles_->mainLoop);
    // A server that stops answering can leave the context state at ready, so the flag is checked
    // too. It is set under the lock and therefore read under it.
    return !handles_->unanswered && pa_context_get_state(handles_->context) == PA_CONTEXT_READY;
}

void PulseConnection::setDefaultSink(std::uint32_t sinkIndex) const {
    // The library sets the default sink by name, so the index is first looked up in a fresh list.
    // An unknown index fails before any change is requested.
    const std::vector<PulseSink> sinks = listSinks();
    const auto sink = std::find_if(sinks.begin(), sinks.end(), [&](const PulseSink& listed) {
        return listed.index == sinkIndex;
    });
    if (sink == sinks.end()) {
        throwPulseError(PA_ERR_NOENTITY);
    }
    SuccessRequest request{handles_->mainLoop};
    const PulseLock lock(handles_->mainLoop);
    pa_operation* operation = pa_context_set_default_sink(
        handles_->context, sink->name.toUtf8().constData(), readSuccess, &request);
    if (operation == nullptr) {
        throwPulseError(contextFailure(handles_->context));
    }
    waitForOperation(*handles_, operation);
    // A refusal is an answer too, so the wait can end normally and only this flag tells it from
    // success.
    if (!request.succeeded) {
        throwPulseError(contextFailure(handles_->context));
    }
}

} // namespace velmora
