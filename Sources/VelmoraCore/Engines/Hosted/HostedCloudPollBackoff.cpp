/*
 * Computes the waits between status requests: nextDelay steps from one pause to the next, and
 * schedule chains it from an empty previous value until the summed pauses cover a timeout.
 */
#include "HostedCloudPollBackoff.h"

#include <algorithm>

namespace velmora::HostedCloudPollBackoff {

double nextDelay(std::optional<double> previous) {
    if (!previous) {
        return initialDelay;
    }
    return std::min(*previous * multiplier, maxDelay);
}

std::vector<double> schedule(double timeout) {
    std::vector<double> delays;
    if (!(timeout > 0)) {
        return delays;
    }
    double total = 0;
    std::optional<double> previous;
    // A timeout of 10 gives 1, 2, 4, 4: the sum is 7 before the last step and 11 after it.
    while (total < timeout) {
        const double delay = nextDelay(previous);
        delays.push_back(delay);
        total += delay;
        previous = delay;
    }
    return delays;
}

} // namespace velmora::HostedCloudPollBackoff
