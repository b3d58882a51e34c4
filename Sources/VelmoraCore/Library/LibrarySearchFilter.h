#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

namespace velmora {

// Which rows of a record table a search returns: an SQL condition on the
// table (empty for every row) and the values bound to it, in order. A record
// matches when its folded text contains the folded query (see
// LibrarySearchText). A query of three characters or more is first narrowed
// through the table's trigram index to the rows holding every trigram of
// it; LIKE on the folded column then decides exactly, so the index changes
// how fast rows are found, never which.
struct LibrarySearchFilter {
    QString condition;
    QVariantList values;
    // False when the index narrows the search: its few rows are found
    // faster than extra connections open to read in parallel.
    bool readsEveryRow = true;

    // The rowKeys a caller reads rows from, either end open when none.
    struct RowKeyRange {
        std::optional<qint64> lowest;
        std::optional<qint64> highest;
    };

    // foldedColumn is the table's folded text, searchIndex the trigram
    // index over it (rowid = the table's rowKey). For a caller that reads
    // only rows of rowKeys, the index is read only over them too.
    static LibrarySearchFilter matching(const QString& query, const QString& foldedColumn,
                                        const QString& searchIndex, RowKeyRange rowKeys = {});
};

} // namespace velmora
