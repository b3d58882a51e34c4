#include "MainWindowHomeStatistics.h"

#include "VelmoraCore/Presentation/FormatDuration.h"

#include <cmath>

namespace velmora {

namespace {

double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

MainWindowHomeStatistics MainWindowHomeStatistics::make(qint64 totalRecordings, qint64 totalWords,
                                                        double totalDuration,
                                                        double averageDuration) {
    const double duration = finiteOrZero(totalDuration);
    const double minutes = duration / 60;
    const double wordsPerMinute = minutes > 0 ? static_cast<double>(totalWords) / minutes : 0.0;
    return {
        QString::number(totalRecordings),
        QString::number(totalWords),
        formatDuration(duration),
        QString::asprintf("%.0f", finiteOrZero(wordsPerMinute)),
        formatDuration(finiteOrZero(averageDuration)),
    };
}

} // namespace velmora
