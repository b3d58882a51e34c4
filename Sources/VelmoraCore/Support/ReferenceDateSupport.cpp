/*
 * Converts between dates and seconds counted from the start of 2001 in UTC; 1.5 stands for
 * 00:00:01.500 on that day. The QDateTime conversions go through whole milliseconds and
 * referenceDate(), while the time-stamp overload counts from 1970 and subtracts a constant.
 */
#include "ReferenceDateSupport.h"

#include <QTimeZone>

#include <cmath>

namespace velmora::ReferenceDateSupport {

QDateTime referenceDate() {
    // Made once: building a time zone takes a lock, and large libraries
    // convert a date per record.
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

double secondsSinceReferenceDate(const QDateTime& date) {
    return double(referenceDate().msecsTo(date)) / 1000.0;
}

double secondsSinceReferenceDate(std::chrono::sys_time<std::chrono::nanoseconds> time) {
    constexpr double referenceDateSince1970 = 978'307'200.0;
    // Rounding down keeps the fraction non-negative before 1970 too: -0.25 s splits into -1 and
    // 0.75.
    const auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(time);
    const std::chrono::nanoseconds fraction = time - wholeSeconds;
    return (double(wholeSeconds.time_since_epoch().count()) + double(fraction.count()) / 1e9) -
           referenceDateSince1970;
}

QDateTime dateFromSecondsSinceReferenceDate(double seconds) {
    return referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
}

} // namespace velmora::ReferenceDateSupport
