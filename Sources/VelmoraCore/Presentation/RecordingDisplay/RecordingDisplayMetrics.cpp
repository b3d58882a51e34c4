/*
 * Looks up the fixed sizes for a display style. With the panel's numbers the window is 312 + 2 *
 * 40 = 392 wide and 24 + 132 + 44 = 200 high.
 */
#include "RecordingDisplayMetrics.h"

namespace velmora::RecordingDisplayLayoutMetrics {

RecordingDisplayMetrics metrics(RecordingDisplayStyle style) {
    switch (style) {
    case RecordingDisplayStyle::panel:
        return {.width = 312,
                .baseHeight = 40,
                .expandedHeight = 132,
                .topInset = 10,
                .horizontalBleed = 40,
                .topBleed = 24,
                .bottomBleed = 44};
    // No inset or bleed at the top: the window is 0 + 92 + 40 = 132 high.
    case RecordingDisplayStyle::notch:
        return {.width = 320,
                .baseHeight = 42,
                .expandedHeight = 92,
                .topInset = 0,
                .horizontalBleed = 40,
                .topBleed = 0,
                .bottomBleed = 40};
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora::RecordingDisplayLayoutMetrics
