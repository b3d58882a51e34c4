#pragma once

#include <stdexcept>
#include <stop_token>

namespace kestrune {

// The task was cancelled through its stop token. Callers treat it as
// cancellation, never as a failure to report.
class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("The operation was cancelled") {}

    // Throws when a stop has been requested on the token.
    static void throwIfStopRequested(const std::stop_token& stopToken) {
        if (stopToken.stop_requested()) {
            throw CancellationError();
        }
    }
};

} // namespace kestrune
