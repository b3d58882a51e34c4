#pragma once

// Internal to the PulseAudio files of this folder.

#include "PulseConnection.h"

#include <pulse/pulseaudio.h>

namespace velmora {

struct PulseConnection::Handles {
    pa_threaded_mainloop* mainLoop = nullptr;
    pa_context* context = nullptr;
};

// Holds the main-loop lock for a scope.
class PulseLock {
public:
    explicit PulseLock(pa_threaded_mainloop* mainLoop) : mainLoop_(mainLoop) {
        pa_threaded_mainloop_lock(mainLoop_);
    }
    ~PulseLock() { pa_threaded_mainloop_unlock(mainLoop_); }
    PulseLock(const PulseLock&) = delete;
    PulseLock& operator=(const PulseLock&) = delete;

private:
    pa_threaded_mainloop* mainLoop_;
};

// Runs an operation to completion; the caller holds the main-loop lock and the
// operation's callback signals the main loop when it is done.
void waitForOperation(pa_threaded_mainloop* mainLoop, pa_operation* operation);

[[noreturn]] void throwPulseError(int code);

// The context's last error, never PA_OK: a failure whose cause the server did
// not record counts as unknown.
int contextFailure(pa_context* context);

} // namespace velmora
