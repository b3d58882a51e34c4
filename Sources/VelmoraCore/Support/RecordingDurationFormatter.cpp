/*
 * Cuts a duration down to whole seconds within the 64-bit range, then splits it: 125.9 becomes 125
 * and reads "2:05".
 */
#include "RecordingDurationFormatter.h"

#include <cstdint>
#include <limits>

namespace velmora::RecordingDurationFormatter {

namespace {

std::int64_t wholeSeconds(double seconds) {
    // Written as a negation so that NaN, for which the comparison is false, also lands here.
    if (!(seconds > 0)) {
        return 0;
    }
    // 2^63 is exactly representable; anything from there on does not fit.
    constexpr double firstOutOfRange = 9223372036854775808.0;
    // Casting a double that does not fit is undefined behaviour, so huge values and infinity stop
    // here.
    if (seconds >= firstOutOfRange) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(seconds);
}

} // namespace

QString format(double seconds) {
    const std::int64_t total = wholeSeconds(seconds);
    return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

} // namespace velmora::RecordingDurationFormatter
