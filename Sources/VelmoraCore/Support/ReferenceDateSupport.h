#pragma once

#include <QDateTime>

// Stored dates (JSON documents and the library store) count seconds, with a
// fraction, from 2001-01-01 00:00:00 UTC. Conversions keep millisecond
// precision, the precision of QDateTime.
namespace velmora::ReferenceDateSupport {

// 2001-01-01 00:00:00 UTC.
QDateTime referenceDate();
double secondsSinceReferenceDate(const QDateTime& date);
// Rounded to the nearest millisecond.
QDateTime dateFromSecondsSinceReferenceDate(double seconds);

} // namespace velmora::ReferenceDateSupport
