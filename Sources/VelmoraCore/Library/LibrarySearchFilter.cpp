/*
 * Turns a query into an SQL condition with its bound values: no condition when the query folds to
 * nothing, a plain LIKE when it yields no trigram, otherwise an index lookup confirmed by LIKE.
 */
#include "LibrarySearchFilter.h"

#include "VelmoraCore/Library/LibrarySearchText.h"

#include <optional>

namespace velmora {

LibrarySearchFilter LibrarySearchFilter::matching(const QString& query, const QString& foldedColumn,
                                                  const QString& searchIndex, RowKeyRange rowKeys) {
    const QString foldedQuery = LibrarySearchText::folded(query);
    if (foldedQuery.isEmpty()) {
        return {};
    }
    const QString pattern = LibrarySearchText::containsPattern(foldedQuery);
    const std::optional<QString> trigrams = LibrarySearchText::trigramMatchExpression(foldedQuery);
    if (!trigrams) {
        return {QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(foldedColumn), {pattern}};
    }
    // Values are bound by position, so they are appended in the order their placeholders appear:
    // the MATCH expression, the lowest rowKey, the highest rowKey, then the LIKE pattern. An open
    // end adds neither a placeholder nor a value.
    QVariantList values{*trigrams};
    QString withinRowKeys;
    if (rowKeys.lowest) {
        withinRowKeys += QStringLiteral(" AND rowid >= ?");
        values.append(*rowKeys.lowest);
    }
    if (rowKeys.highest) {
        withinRowKeys += QStringLiteral(" AND rowid <= ?");
        values.append(*rowKeys.highest);
    }
    values.append(pattern);
    return {QStringLiteral("rowKey IN (SELECT rowid FROM %2 WHERE %2 MATCH ?%3) "
                           "AND %1 LIKE ? ESCAPE '\\'")
                .arg(foldedColumn, searchIndex, withinRowKeys),
            values, false};
}

} // namespace velmora
