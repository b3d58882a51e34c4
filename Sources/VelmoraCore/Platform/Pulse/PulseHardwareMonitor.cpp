/*
 * Watches the sound server for input-device changes and calls one handler for them. Source events
 * reach the handler directly, while a server event only starts a query whose reply is compared
 * with the default source last seen. The constructor reads that default first, then subscribes.
 * The callbacks use the shared State on the loop thread, which holds the main-loop lock while it
 * runs them.
 */
#include "PulseHardwareMonitor.h"

#include "PulseConnection.h"
#include "PulseHandles.h"
#include "PulseReplyWait.h"

#include <optional>

namespace velmora {

struct PulseHardwareMonitor::State {
    ChangeHandler handler;
    // The default source last seen, to tell a new default from other server
    // changes (such as a new default sink).
    std::optional<QString> defaultSourceName;
};

namespace {

using State = PulseHardwareMonitor::State;

void notify(State& state) {
    if (state.handler) {
        state.handler();
    }
}

void compareDefaultSource(pa_context* /*context*/, const pa_server_info* info, void* userData) {
    auto* state = static_cast<State*>(userData);
    if (info == nullptr) {
        return;
    }
    std::optional<QString> name;
    if (info->default_source_name != nullptr) {
        name = QString::fromUtf8(info->default_source_name);
    }
    if (name != state->defaultSourceName) {
        state->defaultSourceName = std::move(name);
        notify(*state);
    }
}

void handleEvent(pa_context* context, pa_subscription_event_type_t event, uint32_t /*index*/,
                 void* userData) {
    auto* state = static_cast<State*>(userData);
    // One value carries both what changed and how. 0x21 splits into facility 1, a source, and type
    // 0x20, removed, and is reported; 0x11 is a change to an existing source and is ignored.
    const auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SOURCE &&
        (type == PA_SUBSCRIPTION_EVENT_NEW || type == PA_SUBSCRIPTION_EVENT_REMOVE)) {
        notify(*state);
    } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER && type == PA_SUBSCRIPTION_EVENT_CHANGE) {
        // A callback on the loop thread must not wait for a reply, so the comparison happens in a
        // second callback. The unref gives up only this reference and does not cancel the query.
        if (pa_operation* operation =
                pa_context_get_server_info(context, compareDefaultSource, state)) {
            pa_operation_unref(operation);
        }
    }
}

struct SubscribeRequest {
    pa_threaded_mainloop* mainLoop;
    bool succeeded = false;
};

void readSubscribeResult(pa_context* /*context*/, int success, void* userData) {
    auto* request = static_cast<SubscribeRequest*>(userData);
    request->succeeded = success != 0;
    pa_threaded_mainloop_signal(request->mainLoop, 0);
}

} // namespace

PulseHardwareMonitor::PulseHardwareMonitor(ChangeHandler handler, const QString& clientName)
    : state_(std::make_unique<State>())
    , connection_(std::make_shared<PulseConnection>(clientName)) {
    // Without this starting value the first server event, even one for a new default sink, would
    // look like a new default source.
    state_->defaultSourceName = connection_->defaultSourceName();
    const PulseConnection::Handles& handles = connection_->handles();
    const PulseLock lock(handles.mainLoop);
    state_->handler = std::move(handler);
    pa_context_set_subscribe_callback(handles.context, handleEvent, state_.get());
    SubscribeRequest request{handles.mainLoop};
    pa_operation* operation =
        pa_context_subscribe(handles.context,
                             static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE |
                                                                 PA_SUBSCRIPTION_MASK_SERVER),
                             readSubscribeResult, &request);
    if (operation == nullptr) {
        pa_context_set_subscribe_callback(handles.context, nullptr, nullptr);
        throwPulseError(contextFailure(handles.context));
    }
    waitForOperation(handles, operation);
    if (!request.succeeded) {
        pa_context_set_subscribe_callback(handles.context, nullptr, nullptr);
        throwPulseError(contextFailure(handles.context));
    }
}

PulseHardwareMonitor::~PulseHardwareMonitor() {
    const PulseConnection::Handles& handles = connection_->handles();
    // Taking the lock waits for a handler call in progress on the loop thread. Clearing the
    // callback does not cancel a query handleEvent has already sent, so the handler is emptied as
    // well and notify then calls nothing.
    const PulseLock lock(handles.mainLoop);
    pa_context_set_subscribe_callback(handles.context, nullptr, nullptr);
    state_->handler = nullptr;
}

} // namespace velmora
