/*
 * Turns a QDateTime into text through ICU, using the locale and time zone held by the formatter.
 * Both public styles go through one helper, which converts the Qt locale and zone to their ICU
 * counterparts, builds a date format and copies its UTF-16 result into a QString. Only the date
 * style differs between them; the time is short in both.
 */
#include "LocalizedDateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace velmora {

namespace {

icu::Locale icuLocale(const QLocale& locale) {
    // The C locale has no language of its own; ICU's POSIX variant of
    // English is its counterpart.
    if (locale.language() == QLocale::C) {
        return icu::Locale("en_US_POSIX");
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale result =
        icu::Locale::forLanguageTag(locale.bcp47Name().toStdString().c_str(), status);
    // A language tag ICU rejects falls back to the root locale, so formatting still goes ahead.
    return U_SUCCESS(status) ? result : icu::Locale::getRoot();
}

// Zones ICU does not know by id (Qt's fixed offsets such as "UTC+01:00")
// keep their offset at the date.
std::unique_ptr<icu::TimeZone> icuTimeZone(const QTimeZone& timeZone, const QDateTime& date) {
    const QByteArray id = timeZone.id();
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.toStdString())));
    // createTimeZone answers an unrecognised id with the "unknown" zone rather than null, so the
    // result is compared with that zone.
    if (*zone != icu::TimeZone::getUnknown()) {
        return zone;
    }
    // Qt counts the offset in seconds and ICU in milliseconds: "UTC+01:00" gives 3600 * 1000 =
    // 3600000. An invalid zone is shown with offset 0.
    const int offsetMilliseconds = timeZone.isValid() ? timeZone.offsetFromUtc(date) * 1000 : 0;
    return std::make_unique<icu::SimpleTimeZone>(offsetMilliseconds,
                                                 icu::UnicodeString::fromUTF8(id.toStdString()));
}

QString format(const LocalizedDateFormatter& formatter, const QDateTime& date,
               icu::DateFormat::EStyle dateStyle) {
    if (!date.isValid()) {
        return {};
    }
    std::unique_ptr<icu::DateFormat> dateFormat(icu::DateFormat::createDateTimeInstance(
        dateStyle, icu::DateFormat::kShort, icuLocale(formatter.locale)));
    if (!dateFormat) {
        return {};
    }
    // The date format takes ownership of the zone, hence the release().
    dateFormat->adoptTimeZone(icuTimeZone(formatter.timeZone, date).release());
    icu::UnicodeString text;
    // Both sides count milliseconds since the epoch in UTC, so the date's own time zone does not
    // affect the text; only the adopted one does.
    dateFormat->format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
    // Both libraries store UTF-16, so the units are copied as they are. The length is passed
    // because ICU's buffer need not end in NUL.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

LocalizedDateFormatter LocalizedDateFormatter::current() {
    return LocalizedDateFormatter{QLocale::system(), QTimeZone::systemTimeZone()};
}

QString LocalizedDateFormatter::abbreviatedDateShortTime(const QDateTime& date) const {
    return format(*this, date, icu::DateFormat::kMedium);
}

QString LocalizedDateFormatter::longDateShortTime(const QDateTime& date) const {
    return format(*this, date, icu::DateFormat::kLong);
}

} // namespace velmora
