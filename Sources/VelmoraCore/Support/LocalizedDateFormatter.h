#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace velmora {

// Dates as a person reads them: the date and time styles of a locale, shown
// in a time zone. The styles are ICU's, the ones desktop platforms offer, so
// in English (United States) a date reads "Dec 15, 2026, 11:50 AM"
// abbreviated and "December 15, 2026 at 11:50 AM" long (with a narrow
// no-break space before AM).
struct LocalizedDateFormatter {
    QLocale locale;
    QTimeZone timeZone;

    // The user's locale (the environment's, not Qt's default) and the
    // system time zone.
    static LocalizedDateFormatter current();

    // Abbreviated date and short time. Empty for an invalid date.
    QString abbreviatedDateShortTime(const QDateTime& date) const;
    // Long date and short time. Empty for an invalid date.
    QString longDateShortTime(const QDateTime& date) const;

    bool operator==(const LocalizedDateFormatter&) const = default;
};

} // namespace velmora
