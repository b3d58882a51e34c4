#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace velmora {

// A count and the noun it counts, as English reads it: "1 word", "2 words",
// "0 words". Every text where a number meets a noun goes through here, so
// none says "1 items". The number is written as digits; the singular is used
// for exactly one, the plural for every other count.
QString countedNoun(qint64 count, QStringView singular, QStringView plural);

// The noun alone for a count ("item" for 1, "items" otherwise), for texts
// that place the number apart from its noun.
QString nounForCount(qint64 count, QStringView singular, QStringView plural);

} // namespace velmora
