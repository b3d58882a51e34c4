#pragma once

#include <QString>

namespace velmora::RecordingDurationFormatter {

// Minutes and two-digit seconds ("0:59", "62:05"), with no hour field.
// Negative and NaN durations read as zero, fractions are truncated, and
// durations too large to count in whole seconds read as the largest count.
QString format(double seconds);

} // namespace velmora::RecordingDurationFormatter
