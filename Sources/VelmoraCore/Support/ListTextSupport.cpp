/*
 * Joins strings into an English list, with separate wording for none, one, two and more items.
 */
#include "ListTextSupport.h"

namespace velmora::ListTextSupport {

QString joined(const QStringList& items) {
    switch (items.size()) {
    case 0:
        return {};
    case 1:
        return items.constFirst();
    case 2:
        return items.constFirst() + QStringLiteral(" and ") + items.constLast();
    default:
        // With A, B and C, the first two join to "A, B" and the rest adds ", and C".
        return items.first(items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(", and ") +
               items.constLast();
    }
}

} // namespace velmora::ListTextSupport
