#pragma once

#include <optional>
#include <vector>

// The pauses between the status requests of a hosted transcription job:
// 1 s, 2 s, then 4 s for good.
namespace velmora::HostedCloudPollBackoff {

inline constexpr double initialDelay = 1.0;
inline constexpr double multiplier = 2.0;
inline constexpr double maxDelay = 4.0;
inline constexpr double defaultTimeout = 600.0;

// initialDelay without a previous delay; otherwise the previous one times
// multiplier, at most maxDelay.
double nextDelay(std::optional<double> previous);

// The delays of the sequence until their sum reaches the timeout, the last
// one crossing it included; empty for a timeout of 0 or less. 600 s gives
// 152 delays summing to 603 s.
std::vector<double> schedule(double timeout);

} // namespace velmora::HostedCloudPollBackoff
