/*
 * Turns seconds into a short label, cutting seconds and minutes down to whole numbers (119 reads
 * "1m") while hours are rounded to one decimal.
 */
#include "FormatDuration.h"

#include <cmath>
#include <cstdio>

namespace velmora {

QString formatDuration(double seconds) {
    if (seconds < 60) {
        return QString::number(static_cast<qint64>(std::trunc(seconds))) + QLatin1Char('s');
    }
    if (seconds < 3600) {
        return QString::number(static_cast<qint64>(std::trunc(seconds / 60))) + QLatin1Char('m');
    }
    return QString::asprintf("%.1fh", seconds / 3600);
}

} // namespace velmora
