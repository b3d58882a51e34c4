/*
 * Picks the singular or plural by whether the count is exactly one, so -1 takes the plural too.
 */
#include "CountedNoun.h"

namespace velmora {

QString nounForCount(qint64 count, QStringView singular, QStringView plural) {
    return (count == 1 ? singular : plural).toString();
}

QString countedNoun(qint64 count, QStringView singular, QStringView plural) {
    return QString::number(count) + u' ' + nounForCount(count, singular, plural);
}

} // namespace velmora
