/*
 * Pins the abbreviated and long texts LocalizedDateFormatter writes for one UTC instant under
 * several locales and time zones, its result for an invalid date, and what current() is built
 * from.
 */
#include "VelmoraCore/Support/LocalizedDateFormatter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The 19 seconds appear in none of the expected texts, as both styles stop at the minute.
const QDateTime morning(QDate(2026, 12, 15), QTime(16, 50, 19), QTimeZone::utc());

TEST(LocalizedDateFormatterTest, WritesTheLocalesStylesInTheGivenZone) {
    struct Case {
        QLocale locale;
        QTimeZone timeZone;
        QString abbreviated;
        QString longForm;
    };
    // In December New York is five hours behind UTC, so 16:50 becomes 11:50, and Berlin is one
    // ahead, giving 17:50. The last zone is a bare offset of -19,800 seconds, or -5:30, giving
    // 11:20. The C locale reads like US English here. The character before AM and PM is U+202F, a
    // narrow no-break space, so an ordinary space would not match.
    const QList<Case> cases{
        {QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone("America/New_York"),
         QStringLiteral("Dec 15, 2026, 11:50\u202fAM"),
         QStringLiteral("December 15, 2026 at 11:50\u202fAM")},
        {QLocale(QLocale::German, QLocale::Germany), QTimeZone("Europe/Berlin"),
         QStringLiteral("15.12.2026, 17:50"), QStringLiteral("15. Dezember 2026 um 17:50")},
        {QLocale::c(), QTimeZone::utc(), QStringLiteral("Dec 15, 2026, 4:50\u202fPM"),
         QStringLiteral("December 15, 2026 at 4:50\u202fPM")},
        {QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone(-5 * 3600 - 1800),
         QStringLiteral("Dec 15, 2026, 11:20\u202fAM"),
         QStringLiteral("December 15, 2026 at 11:20\u202fAM")},
    };
    for (const Case& entry : cases) {
        const LocalizedDateFormatter formatter{entry.locale, entry.timeZone};
        EXPECT_EQ(formatter.abbreviatedDateShortTime(morning), entry.abbreviated)
            << entry.timeZone.id().toStdString();
        EXPECT_EQ(formatter.longDateShortTime(morning), entry.longForm)
            << entry.timeZone.id().toStdString();
    }
}

TEST(LocalizedDateFormatterTest, InvalidDateGivesNothing) {
    const LocalizedDateFormatter formatter{QLocale(QLocale::English, QLocale::UnitedStates),
                                           QTimeZone::utc()};
    // QString compares null and empty as equal, so either result passes.
    EXPECT_EQ(formatter.abbreviatedDateShortTime(QDateTime()), QString());
}

TEST(LocalizedDateFormatterTest, CurrentUsesTheSystemLocaleAndTimeZone) {
    // The outer parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(LocalizedDateFormatter::current(),
              (LocalizedDateFormatter{QLocale::system(), QTimeZone::systemTimeZone()}));
}

} // namespace
} // namespace velmora
