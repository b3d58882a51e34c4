#pragma once

#include "VelmoraCore/Library/TranscriptionRecordListEntry.h"

#include <QList>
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
    // The card's values over the dictations among the listed records. A
    // record without words (a failed take, its audio kept for a retry) is
    // listed in Transcripts but is no dictation: it adds nothing to the
    // count, the voice time or the averages.
    static MainWindowHomeStatistics of(const QList<TranscriptionRecordListEntry>& records);
    // How many of the listed records are dictations, as above.
    static qint64 dictationCount(const QList<TranscriptionRecordListEntry>& records);
};

} // namespace velmora
