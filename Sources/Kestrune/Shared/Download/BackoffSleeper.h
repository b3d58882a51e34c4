#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

namespace kestrune {

// Waits between download attempts. The real one blocks the calling thread
// for the time given and ends early with CancellationError when a stop is
// requested; tests pass one that records the waits.
using BackoffSleeper =
    std::function<void(std::chrono::duration<double> wait, const std::stop_token& stopToken)>;

BackoffSleeper realBackoffSleeper();

} // namespace kestrune
