#pragma once

// Internal to the PulseAudio files of this folder.

#include "PulseConnection.h"

#include <pulse/pulseaudio.h>

namespace velmora {

struct PulseConnection::Handles {
    pa_threaded_mainloop* mainLoop = nullptr;
    pa_context* context = nullptr;
    // Set (under the main-loop lock) once a wait for the server's answer ran
    // out: the server may never answer what it was asked, so the connection
    // is not used again.
    mutable bool unanswered = false;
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

[[noreturn]] void throwPulseError(int code);

// The context's last error, never PA_OK: a failure whose cause the server did
// not record counts as unknown.
int contextFailure(pa_context* context);

} // namespace velmora
