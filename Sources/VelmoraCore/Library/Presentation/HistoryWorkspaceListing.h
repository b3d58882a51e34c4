#pragma once

#include "VelmoraCore/Library/Presentation/HistoryDateFilter.h"
#include "VelmoraCore/Library/Records/TranscriptionRecord.h"
#include "VelmoraCore/Library/TranscriptionRecordList.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

// What the Transcripts list shows of the fetched library: the records the
// date and favourites filters keep, grouped by day, and the width the
// workspace lays its sections out at. Records are named by their position
// in the fetched list, so a pass over a large library copies no record.
namespace velmora::HistoryWorkspaceListing {

inline const QString todayLabel = QStringLiteral("Today");
inline const QString yesterdayLabel = QStringLiteral("Yesterday");
inline const QString thisWeekLabel = QStringLiteral("This Week");
inline const QString earlierLabel = QStringLiteral("Earlier");

// The calendar the filters and groups are read in: the current moment and
// the user's time zone, taken once per pass.
struct Calendar {
    QDateTime now;
    QTimeZone timeZone;
};

// One day group: its label and the positions of its records, newest first.
struct DayGroup {
    QString label;
    QList<qsizetype> records;

    bool operator==(const DayGroup&) const = default;
};

// The available width less 96 (from 1100 on) or 64, kept within 320 … 1120.
double contentWidth(double availableWidth);

// The positions, in order, of the records both filters keep. "week" and
// "month" keep records made since the same time of day seven days or one
// month ago.
QList<qsizetype> filteredRecords(const QList<TranscriptionRecord>& records,
                                 HistoryDateFilter dateFilter, bool favoritesOnly,
                                 const Calendar& calendar);
// The same over the library's list, from its entries: no record is read.
QList<qsizetype> filteredRecords(const TranscriptionRecordList& records,
                                 HistoryDateFilter dateFilter, bool favoritesOnly,
                                 const Calendar& calendar);

// `positions` split into Today, Yesterday, This Week (the seven days before
// now, less today and yesterday) and Earlier, in that order, empty groups
// left out.
QList<DayGroup> groupedRecords(const QList<TranscriptionRecord>& records,
                               const QList<qsizetype>& positions, const Calendar& calendar);
QList<DayGroup> groupedRecords(const TranscriptionRecordList& records,
                               const QList<qsizetype>& positions, const Calendar& calendar);

} // namespace velmora::HistoryWorkspaceListing
