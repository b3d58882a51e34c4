#pragma once

#include <QDateTime>

#include <chrono>

// Stored dates (JSON documents and the library store) count seconds, with a
// fraction, from 2001-01-01 00:00:00 UTC. Conversions keep millisecond
// precision, the precision of QDateTime.
namespace velmora::ReferenceDateSupport {

// 2001-01-01 00:00:00 UTC.
QDateTime referenceDate();
double secondsSinceReferenceDate(const QDateTime& date);
// A file-system time stamp at full precision: its whole seconds since 1970
// plus its nanoseconds as a fraction, less the 978,307,200 seconds from 1970
// to the reference date, in double precision. A date stored from one time
// stamp reads back equal to the date computed afresh from the same stamp.
double secondsSinceReferenceDate(std::chrono::sys_time<std::chrono::nanoseconds> time);
// Rounded to the nearest millisecond.
QDateTime dateFromSecondsSinceReferenceDate(double seconds);

} // namespace velmora::ReferenceDateSupport
