#pragma once

#include <QString>

namespace velmora {

// The values of the Dictation home's statistics card, from the Library's
// totals. A total that is not a finite number (a record without a usable
// duration) counts as zero, so no badge ever reads "nan" or "inf".
struct MainWindowHomeStatistics {
    QString dictations;
    QString wordsCaptured;
    QString voiceTime;
    // Words per minute, rounded to a whole number; 0 without any duration.
    QString wordsPerMinute;
    QString averageLength;

    bool operator==(const MainWindowHomeStatistics&) const = default;

    static MainWindowHomeStatistics make(qint64 totalRecordings, qint64 totalWords,
                                         double totalDuration, double averageDuration);
};

} // namespace velmora
