/*
 * Bounds a wait on PulseAudio's threaded main loop with a timer event. The timer sets a flag and
 * signals the loop; the waiting thread wakes, tests its condition again and then the flag.
 * waitForOperation() applies this to one operation and turns a wait that ran out into an
 * exception.
 */
#include "PulseReplyWait.h"

#include <pulse/rtclock.h>

namespace velmora {

PulseReplyWait::PulseReplyWait(const PulseConnection::Handles& handles,
                               std::chrono::milliseconds limit)
    : handles_(handles) {
    const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(limit);
    // The timer takes an absolute time on PulseAudio's own clock: a limit of 1000 ms becomes now
    // plus 1,000,000 microseconds.
    deadline_ = pa_context_rttime_new(
        handles_.context, pa_rtclock_now() + static_cast<pa_usec_t>(microseconds.count()), expire,
        this);
}

PulseReplyWait::~PulseReplyWait() {
    if (deadline_ != nullptr) {
        pa_threaded_mainloop_get_api(handles_.mainLoop)->time_free(deadline_);
    }
}

void PulseReplyWait::expire(pa_mainloop_api* /*api*/, pa_time_event* /*event*/,
                            const struct timeval* /*time*/, void* userData) {
    auto* wait = static_cast<PulseReplyWait*>(userData);
    wait->expired_ = true;
    pa_threaded_mainloop_signal(wait->handles_.mainLoop, 0);
}

bool PulseReplyWait::until(const std::function<bool()>& answered) {
    // The condition is tested before the flag, so an answer that arrives together with the
    // deadline still counts.
    while (!answered()) {
        // Without a deadline (the main loop could not make one) the wait
        // gives up at once rather than risk waiting for ever.
        if (expired_ || deadline_ == nullptr) {
            handles_.unanswered = true;
            return false;
        }
        pa_threaded_mainloop_wait(handles_.mainLoop);
    }
    return true;
}

void waitForOperation(const PulseConnection::Handles& handles, pa_operation* operation) {
    if (operation == nullptr) {
        return;
    }
    PulseReplyWait wait(handles);
    const bool answered =
        wait.until([&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    if (!answered) {
        pa_operation_cancel(operation);
    }
    // The reference is dropped before the throw below, which would otherwise leak it.
    pa_operation_unref(operation);
    if (!answered) {
        throwPulseError(PA_ERR_TIMEOUT);
    }
}

} // namespace velmora
