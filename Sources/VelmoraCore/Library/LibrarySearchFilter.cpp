#include "LibrarySearchFilter.h"

#include "VelmoraCore/Library/LibrarySearchText.h"

#include <optional>

namespace velmora {

LibrarySearchFilter LibrarySearchFilter::matching(const QString& query, const QString& foldedColumn,
                                                  const QString& searchIndex,
                                                  std::optional<qint64> lowestRowKey) {
    const QString foldedQuery = LibrarySearchText::folded(query);
    if (foldedQuery.isEmpty()) {
        return {};
    }
    const QString pattern = LibrarySearchText::containsPattern(foldedQuery);
    const std::optional<QString> trigrams = LibrarySearchText::trigramMatchExpression(foldedQuery);
    if (!trigrams) {
        return {QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(foldedColumn), {pattern}};
    }
    QVariantList values{*trigrams};
    if (lowestRowKey) {
        values.append(*lowestRowKey);
    }
    values.append(pattern);
    const QString fromLowestRowKey = lowestRowKey ? QStringLiteral(" AND rowid >= ?") : QString();
    return {QStringLiteral("rowKey IN (SELECT rowid FROM %2 WHERE %2 MATCH ?%3) "
                           "AND %1 LIKE ? ESCAPE '\\'")
                .arg(foldedColumn, searchIndex, fromLowestRowKey),
            values, false};
}

} // namespace velmora
