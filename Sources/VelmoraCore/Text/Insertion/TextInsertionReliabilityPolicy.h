#pragma once

#include <optional>

namespace velmora::TextInsertionReliabilityPolicy {

// The wait between putting the text on the clipboard and sending the paste
// keystroke, in milliseconds.
inline constexpr double defaultPasteDelayMilliseconds = 50;
inline constexpr double minimumPasteDelayMilliseconds = 0;
inline constexpr double maximumPasteDelayMilliseconds = 1000;

// The stored delay made usable: the default when absent, infinite or not a
// number, otherwise clamped to the minimum and maximum.
double normalizedPasteDelayMilliseconds(std::optional<double> value);

} // namespace velmora::TextInsertionReliabilityPolicy
