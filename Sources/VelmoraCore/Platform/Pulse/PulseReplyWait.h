#pragma once

// Internal to the PulseAudio files of this folder.

#include "PulseHandles.h"

#include <chrono>
#include <functional>

namespace velmora {

// A wait for the sound server's answer that gives up after a time limit. A
// frozen server (stopped, or hung) still takes connections but never
// answers, and nothing may wait on it for ever: the main thread waits here
// when a recording starts. A wait that runs out leaves its connection
// unanswered (PulseConnection::isReady reads false from then on), which the
// callers read as an unreachable server.
//
// The limit counts from construction, so the steps of one exchange share
// it. The caller holds the main-loop lock for the wait's whole life, and the
// callbacks of what it waits for signal the main loop on every change.
class PulseReplyWait {
public:
    static constexpr std::chrono::milliseconds defaultLimit{1000};

    explicit PulseReplyWait(const PulseConnection::Handles& handles,
                            std::chrono::milliseconds limit = defaultLimit);
    ~PulseReplyWait();
    PulseReplyWait(const PulseReplyWait&) = delete;
    PulseReplyWait& operator=(const PulseReplyWait&) = delete;

    // Waits until `answered` holds; false when the limit passed first.
    bool until(const std::function<bool()>& answered);

private:
    static void expire(pa_mainloop_api* api, pa_time_event* event, const struct timeval* time,
                       void* userData);

    const PulseConnection::Handles& handles_;
    pa_time_event* deadline_ = nullptr;
    bool expired_ = false;
};

// Runs an operation to completion; the caller holds the main-loop lock and the
// operation's callback signals the main loop when it is done. An operation
// the server does not answer within the limit is cancelled (its callback is
// not called) and throws PlatformError (domain "PulseAudio", PA_ERR_TIMEOUT).
void waitForOperation(const PulseConnection::Handles& handles, pa_operation* operation);

} // namespace velmora
