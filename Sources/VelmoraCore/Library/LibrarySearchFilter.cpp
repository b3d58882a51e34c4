#include "LibrarySearchFilter.h"

#include "VelmoraCore/Library/LibrarySearchText.h"

#include <optional>

namespace velmora {

LibrarySearchFilter LibrarySearchFilter::matching(const QString& query, const QString& foldedColumn,
                                                  const QString& searchIndex) {
    const QString foldedQuery = LibrarySearchText::folded(query);
    if (foldedQuery.isEmpty()) {
        return {};
    }
    const QString pattern = LibrarySearchText::containsPattern(foldedQuery);
    const std::optional<QString> trigrams = LibrarySearchText::trigramMatchExpression(foldedQuery);
    if (!trigrams) {
        return {QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(foldedColumn), {pattern}};
    }
    return {QStringLiteral("rowKey IN (SELECT rowid FROM %2 WHERE %2 MATCH ?) "
                           "AND %1 LIKE ? ESCAPE '\\'")
                .arg(foldedColumn, searchIndex),
            {*trigrams, pattern},
            false};
}

} // namespace velmora
