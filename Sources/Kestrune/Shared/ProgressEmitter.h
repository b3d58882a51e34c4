#pragma once

#include "Concurrency/Channel.h"

#include <exception>
#include <mutex>
#include <optional>

namespace kestrune {

// Turns a recognizer's progress reports into one stream of fractions from 0
// to 1 per session. A session opens with the first ensureSession() (which
// sends 0.0) and ends with finishSession() (1.0, then the end) or
// failSession() (the error after the values still buffered); the next
// ensureSession() opens a fresh stream. Thread-safe; reports never block.
class ProgressEmitter {
public:
    // The open session's stream, or a new session's stream starting at 0.0.
    Channel<double> ensureSession();

    // Sends `progress` clamped to [0, 1] (a NaN as 0) into the open session;
    // nothing outside a session.
    void report(double progress);

    // Sends 1.0 and ends the stream; nothing outside a session.
    void finishSession();

    // Ends the current stream with `error` (no 1.0) and returns to idle.
    void failSession(std::exception_ptr error);

private:
    std::mutex mutex_;
    std::optional<Channel<double>> stream_;
    bool isActive_ = false;
};

} // namespace kestrune
