/*
 * Makes a stored paste delay usable: 2500 becomes 1000, -5 becomes 0, and NaN, which clamp would
 * pass through, becomes 50.
 */
#include "TextInsertionReliabilityPolicy.h"

#include <algorithm>
#include <cmath>

namespace velmora::TextInsertionReliabilityPolicy {

double normalizedPasteDelayMilliseconds(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) {
        return defaultPasteDelayMilliseconds;
    }
    return std::clamp(*value, minimumPasteDelayMilliseconds, maximumPasteDelayMilliseconds);
}

} // namespace velmora::TextInsertionReliabilityPolicy
