/*
 * Checks how the history list is laid out, filtered and grouped by date. The listing functions
 * return positions into the record list instead of records, so the expected values are index
 * lists. Records carry UTC times while the fixture's calendar supplies a fixed moment and the
 * Berlin zone, which makes the day boundaries independent of the machine's clock and zone. Filters
 * and groups use different limits: calendar days for today and yesterday, a moving limit for the
 * week.
 */
#include "VelmoraCore/Library/Presentation/HistoryWorkspaceListing.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using HistoryWorkspaceListing::Calendar;
using HistoryWorkspaceListing::DayGroup;

const QTimeZone berlin("Europe/Berlin");

// Builds a time from Berlin wall-clock values, so a test can name the first or last second of a
// local day.
QDateTime local(QDate date, QTime time) {
    return QDateTime(date, time, berlin);
}

// The time is stored in UTC, so grouping has to convert it back: midnight on 30 April in Berlin is
// 22:00 UTC on 29 April, and would land in the wrong day without the zone.
TranscriptionRecord made(const QDateTime& createdAt, bool favorite = false) {
    TranscriptionRecord record = TranscriptionRecord::make(
        QStringLiteral("note"), std::nullopt, std::nullopt, 1, QStringLiteral("Whisper"),
        std::nullopt, std::nullopt, TranscriptQualityState::good, std::nullopt, std::nullopt,
        std::nullopt, false, createdAt.toUTC());
    record.isFavorite = favorite;
    return record;
}

TEST(HistoryWorkspaceListingTest, ContentWidthKeepsItsInsetWithinBounds) {
    // The inset is 64 below a width of 1100 and 96 from there on: 1099 gives 1035, 1100 gives
    // 1004. The result is then held between 320 and 1120, so 383 - 64 = 319 is raised to 320 and
    // 1400 - 96 = 1304 is cut to 1120.
    const std::pair<double, double> cases[] = {
        {800, 736}, {1100, 1004}, {1099, 1035}, {1400, 1120}, {300, 320}, {383, 320},
    };
    for (const auto& [available, expected] : cases) {
        EXPECT_EQ(HistoryWorkspaceListing::contentWidth(available), expected) << available;
    }
}

// Now is 30 April, 15:00 in Berlin.
class HistoryWorkspaceListingCalendarTest : public testing::Test {
protected:
    // Must stay declared before calendar, whose initialiser reads it; members are initialised in
    // declaration order.
    const QDateTime now = local(QDate(2026, 4, 30), QTime(15, 0));
    const Calendar calendar{now.toUTC(), berlin};
};

TEST_F(HistoryWorkspaceListingCalendarTest, GroupsByDayInTheirFixedOrderKeepingListOrder) {
    // The week limit is a moment and not a midnight. The records at positions 4 and 5 both fall on
    // 23 April, at 16:00 and 14:00, yet they end in different groups.
    const QList<TranscriptionRecord> records{
        made(now.addSecs(3600)),                            // later today: a clock change
        made(local(QDate(2026, 4, 30), QTime(0, 0))),       // today, first second
        made(local(QDate(2026, 4, 29), QTime(23, 59, 59))), // yesterday, last second
        made(local(QDate(2026, 4, 29), QTime(0, 0))),       // yesterday, first second
        made(now.addDays(-6).addSecs(-23 * 3600)),          // 6 d 23 h ago
        made(now.addDays(-7).addSecs(-3600)),               // 7 d 1 h ago
        made(now.addDays(2)),                               // a later day
    };
    QList<qsizetype> all;
    for (qsizetype position = 0; position < records.size(); ++position) {
        all.append(position);
    }
    // Position 6 lies two days ahead. It is neither today nor yesterday but is later than the week
    // limit, so it joins "This Week".
    const QList<DayGroup> groups = HistoryWorkspaceListing::groupedRecords(records, all, calendar);
    EXPECT_EQ(groups, (QList<DayGroup>{
                          {QStringLiteral("Today"), {0, 1}},
                          {QStringLiteral("Yesterday"), {2, 3}},
                          {QStringLiteral("This Week"), {4, 6}},
                          {QStringLiteral("Earlier"), {5}},
                      }));
}

TEST_F(HistoryWorkspaceListingCalendarTest, EmptyGroupsAreLeftOut) {
    // The positions are passed as {1, 0}, and the groups must repeat those numbers as indexes into
    // records, not as places in the passed list.
    const QList<TranscriptionRecord> records{made(now.addDays(-30)), made(now.addSecs(-60))};
    const QList<DayGroup> groups =
        HistoryWorkspaceListing::groupedRecords(records, {1, 0}, calendar);
    EXPECT_EQ(groups,
              (QList<DayGroup>{{QStringLiteral("Today"), {1}}, {QStringLiteral("Earlier"), {0}}}));
}

TEST_F(HistoryWorkspaceListingCalendarTest, DateFiltersKeepWhatTheirCutoffAllows) {
    // The month limit goes back one calendar month from now and includes its own moment: 30 March
    // 15:00 stays, 14:59 drops out.
    const QList<TranscriptionRecord> records{
        made(now.addSecs(-60)),                         // 0: today
        made(local(QDate(2026, 4, 29), QTime(12, 0))),  // 1: yesterday
        made(now.addDays(-6).addSecs(-23 * 3600)),      // 2: 6 d 23 h ago
        made(now.addDays(-7).addSecs(-3600)),           // 3: 7 d 1 h ago
        made(local(QDate(2026, 3, 30), QTime(15, 0))),  // 4: a month ago to the minute
        made(local(QDate(2026, 3, 30), QTime(14, 59))), // 5: a minute before that
    };
    const auto filtered = [&](HistoryDateFilter filter, bool favorites = false) {
        return HistoryWorkspaceListing::filteredRecords(records, filter, favorites, calendar);
    };
    EXPECT_EQ(filtered(HistoryDateFilter::all), (QList<qsizetype>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(filtered(HistoryDateFilter::today), (QList<qsizetype>{0}));
    EXPECT_EQ(filtered(HistoryDateFilter::week), (QList<qsizetype>{0, 1, 2}));
    EXPECT_EQ(filtered(HistoryDateFilter::month), (QList<qsizetype>{0, 1, 2, 3, 4}));
}

TEST_F(HistoryWorkspaceListingCalendarTest, FavouritesCombineWithAnyDateFilter) {
    const QList<TranscriptionRecord> records{
        made(now.addSecs(-60), true),
        made(now.addSecs(-120)),
        made(now.addDays(-20), true),
    };
    EXPECT_EQ(
        HistoryWorkspaceListing::filteredRecords(records, HistoryDateFilter::all, true, calendar),
        (QList<qsizetype>{0, 2}));
    // The record at position 2 is a favourite but 20 days old, so the week filter removes it.
    EXPECT_EQ(
        HistoryWorkspaceListing::filteredRecords(records, HistoryDateFilter::week, true, calendar),
        (QList<qsizetype>{0}));
}

TEST(HistoryDateFilterTest, RawValuesAndLabels) {
    const std::tuple<HistoryDateFilter, const char*, const char*> cases[] = {
        {HistoryDateFilter::all, "all", "All"},
        {HistoryDateFilter::today, "today", "Today"},
        {HistoryDateFilter::week, "week", "This Week"},
        {HistoryDateFilter::month, "month", "This Month"},
    };
    for (const auto& [filter, raw, label] : cases) {
        EXPECT_EQ(toRawValue(filter), QString::fromLatin1(raw));
        EXPECT_EQ(historyDateFilterFromRawValue(QString::fromLatin1(raw)), filter);
        EXPECT_EQ(chipLabel(filter), QString::fromLatin1(label));
    }
    // Reading a raw value is case-sensitive, and an unknown one gives no filter instead of a
    // default.
    EXPECT_EQ(historyDateFilterFromRawValue(QStringLiteral("Week")), std::nullopt);
    EXPECT_EQ(historyDateFilterFromRawValue(QStringLiteral("year")), std::nullopt);
}

} // namespace
} // namespace velmora
