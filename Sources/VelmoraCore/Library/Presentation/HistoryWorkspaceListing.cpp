/*
 * Filters a fetched library by date and favourite and splits the kept positions into day groups,
 * for both full records and light list entries. Each public overload passes the accessors for its
 * element type to one of two shared templates, filtered and grouped, which compare creation times
 * in milliseconds with a Bounds built from the caller's Calendar. The positions index the list
 * that was filtered, so grouping must get that same list, and the same Calendar if filter and
 * groups are to agree around midnight.
 */
#include "HistoryWorkspaceListing.h"

#include <algorithm>
#include <array>

namespace velmora::HistoryWorkspaceListing {
namespace {

// The bounds of one pass as milliseconds since the epoch, so each record
// costs two integer comparisons.
struct Bounds {
    qint64 startOfYesterday = 0;
    qint64 startOfToday = 0;
    qint64 startOfTomorrow = 0;
    qint64 weekCutoff = 0;
    qint64 monthCutoff = 0;

    explicit Bounds(const Calendar& calendar) {
        // Dates are taken in the user's zone: 23:30 UTC is already the next day at UTC+2.
        const QDateTime local = calendar.now.toTimeZone(calendar.timeZone);
        const QDate today = local.date();
        // Each day's start is asked of the calendar rather than found by subtracting 24 hours,
        // because a day can last 23 or 25 hours where clocks change.
        startOfYesterday = today.addDays(-1).startOfDay(calendar.timeZone).toMSecsSinceEpoch();
        startOfToday = today.startOfDay(calendar.timeZone).toMSecsSinceEpoch();
        startOfTomorrow = today.addDays(1).startOfDay(calendar.timeZone).toMSecsSinceEpoch();
        weekCutoff = local.addDays(-7).toMSecsSinceEpoch();
        // Where the earlier month lacks the day, Qt takes its last one: 31 March goes back to 28
        // or 29 February.
        monthCutoff = local.addMonths(-1).toMSecsSinceEpoch();
    }

    bool isToday(qint64 created) const {
        return created >= startOfToday && created < startOfTomorrow;
    }
    bool isYesterday(qint64 created) const {
        return created >= startOfYesterday && created < startOfToday;
    }
};

} // namespace

double contentWidth(double availableWidth) {
    // The larger inset starts at 1100, so the result steps down there: 1099 gives 1035 and 1100
    // gives 1004. From 1216 on it stays at 1120, and below 384 at 320, even when less is
    // available.
    const double inset = availableWidth >= 1100 ? 96 : 64;
    return std::min(std::max(availableWidth - inset, 320.0), 1120.0);
}

namespace {

// The filters and groups over any list whose records (or entries) tell
// their creation as milliseconds since the epoch and whether they are
// favourites.
template <typename Records, typename CreatedAt, typename IsFavorite>
QList<qsizetype> filtered(const Records& records, HistoryDateFilter dateFilter, bool favoritesOnly,
                          const Calendar& calendar, CreatedAt createdAt, IsFavorite isFavorite) {
    const Bounds bounds(calendar);
    QList<qsizetype> kept;
    kept.reserve(records.size());
    for (qsizetype position = 0; position < records.size(); ++position) {
        if (favoritesOnly && !isFavorite(records[position])) {
            continue;
        }
        const qint64 created = createdAt(records[position]);
        bool passes = true;
        switch (dateFilter) {
        case HistoryDateFilter::all:
            break;
        case HistoryDateFilter::today:
            passes = bounds.isToday(created);
            break;
        case HistoryDateFilter::week:
            passes = created >= bounds.weekCutoff;
            break;
        case HistoryDateFilter::month:
            passes = created >= bounds.monthCutoff;
            break;
        }
        if (passes) {
            kept.append(position);
        }
    }
    return kept;
}

template <typename Records, typename CreatedAt>
QList<DayGroup> grouped(const Records& records, const QList<qsizetype>& positions,
                        const Calendar& calendar, CreatedAt createdAt) {
    const Bounds bounds(calendar);
    std::array<DayGroup, 4> groups{
        DayGroup{todayLabel, {}},
        DayGroup{yesterdayLabel, {}},
        DayGroup{thisWeekLabel, {}},
        DayGroup{earlierLabel, {}},
    };
    for (const qsizetype position : positions) {
        const qint64 created = createdAt(records[position]);
        // The tests run from the newest range to the oldest and the first match wins: today's and
        // yesterday's records are also past weekCutoff, so testing that first would put them under
        // This Week. With now at Wednesday 15:00, a record from the Wednesday before at 16:00 is
        // This Week and one at 14:00 is Earlier.
        if (bounds.isToday(created)) {
            groups[0].records.append(position);
        } else if (bounds.isYesterday(created)) {
            groups[1].records.append(position);
        } else if (created >= bounds.weekCutoff) {
            groups[2].records.append(position);
        } else {
            groups[3].records.append(position);
        }
    }
    QList<DayGroup> result;
    // The array sets the order of the groups, whichever records came first; within a group the
    // order of positions is kept.
    for (DayGroup& group : groups) {
        if (!group.records.isEmpty()) {
            result.append(std::move(group));
        }
    }
    return result;
}

qint64 recordCreatedAt(const TranscriptionRecord& record) {
    return record.createdAt.toMSecsSinceEpoch();
}
bool recordIsFavorite(const TranscriptionRecord& record) {
    return record.isFavorite;
}
qint64 entryCreatedAt(const TranscriptionRecordListEntry& entry) {
    return entry.createdAtMSecs;
}
bool entryIsFavorite(const TranscriptionRecordListEntry& entry) {
    return entry.isFavorite;
}

} // namespace

QList<qsizetype> filteredRecords(const QList<TranscriptionRecord>& records,
                                 HistoryDateFilter dateFilter, bool favoritesOnly,
                                 const Calendar& calendar) {
    return filtered(records, dateFilter, favoritesOnly, calendar, recordCreatedAt,
                    recordIsFavorite);
}

QList<qsizetype> filteredRecords(const TranscriptionRecordList& records,
                                 HistoryDateFilter dateFilter, bool favoritesOnly,
                                 const Calendar& calendar) {
    return filtered(records.entries(), dateFilter, favoritesOnly, calendar, entryCreatedAt,
                    entryIsFavorite);
}

QList<DayGroup> groupedRecords(const QList<TranscriptionRecord>& records,
                               const QList<qsizetype>& positions, const Calendar& calendar) {
    return grouped(records, positions, calendar, recordCreatedAt);
}

QList<DayGroup> groupedRecords(const TranscriptionRecordList& records,
                               const QList<qsizetype>& positions, const Calendar& calendar) {
    return grouped(records.entries(), positions, calendar, entryCreatedAt);
}

} // namespace velmora::HistoryWorkspaceListing
