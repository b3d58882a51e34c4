#pragma once

#include "VelmoraCore/Preferences/RecordingDisplayStyle.h"

namespace velmora {

// The size of the recording display and the transparent margins of its
// window, in points.
struct RecordingDisplayMetrics {
    double width = 0;
    double baseHeight = 0;
    double expandedHeight = 0;
    double topInset = 0;
    double horizontalBleed = 0;
    double topBleed = 0;
    double bottomBleed = 0;

    bool operator==(const RecordingDisplayMetrics&) const = default;

    double windowWidth() const { return width + 2 * horizontalBleed; }
    // The window is always sized for the expanded display.
    double windowHeight() const { return topBleed + expandedHeight + bottomBleed; }
};

namespace RecordingDisplayLayoutMetrics {

RecordingDisplayMetrics metrics(RecordingDisplayStyle style);

} // namespace RecordingDisplayLayoutMetrics

} // namespace velmora
