/*
 * Turns dictation totals into the strings of the home statistics. of adds up the records and hands
 * the sums to make, which does the formatting and can also be called with totals already known.
 */
#include "MainWindowHomeStatistics.h"

#include "VelmoraCore/Presentation/FormatDuration.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Keeps not-a-number and infinity out of the texts; formatDuration would print them as hours.
double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0.0;
}

bool isDictation(const TranscriptionRecordListEntry& record) {
    return record.wordCount > 0;
}

} // namespace

MainWindowHomeStatistics MainWindowHomeStatistics::make(qint64 totalRecordings, qint64 totalWords,
                                                        double totalDuration,
                                                        double averageDuration) {
    const double duration = finiteOrZero(totalDuration);
    const double minutes = duration / 60;
    // No recorded time gives 0 instead of a division by zero. 300 words in 120 seconds are 2
    // minutes, so 150.
    const double wordsPerMinute = minutes > 0 ? static_cast<double>(totalWords) / minutes : 0.0;
    return {
        QString::number(totalRecordings),
        QString::number(totalWords),
        formatDuration(duration),
        QString::asprintf("%.0f", finiteOrZero(wordsPerMinute)),
        formatDuration(finiteOrZero(averageDuration)),
    };
}

MainWindowHomeStatistics
MainWindowHomeStatistics::of(const QList<TranscriptionRecordListEntry>& records) {
    qint64 dictations = 0;
    qint64 words = 0;
    double duration = 0.0;
    for (const TranscriptionRecordListEntry& record : records) {
        // A record without words adds neither to the count nor to the duration, so it does not
        // pull down the speed or the average.
        if (isDictation(record)) {
            ++dictations;
            words += record.wordCount;
            duration += record.duration;
        }
    }
    return make(dictations, words, duration,
                dictations > 0 ? duration / static_cast<double>(dictations) : 0.0);
}

qint64
MainWindowHomeStatistics::dictationCount(const QList<TranscriptionRecordListEntry>& records) {
    return std::count_if(records.begin(), records.end(), isDictation);
}

} // namespace velmora
