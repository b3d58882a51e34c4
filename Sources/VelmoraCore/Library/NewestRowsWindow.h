#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

namespace velmora {

class SqliteDatabase;

// The newest rows of a record table in the library's order (createdAt
// descending, missing dates last, the larger rowKey first among equals), as
// a condition on the table: a range of its (createdAt, rowKey) index, so a
// statement that walks that index from its newest end stops at the window's
// last row.
struct NewestRowsWindow {
    // Empty when the window holds the whole table.
    QString condition;
    QVariantList values;
    // True when the table holds no more than the window's rows.
    bool holdsWholeTable = true;
    // The smallest and the largest rowKey in the window, when asked for;
    // none when the window holds the whole table.
    std::optional<qint64> lowestRowKey;
    std::optional<qint64> highestRowKey;

    // The newest rowCount rows of table, found through an index-only walk
    // of rowCount entries of its index on (createdAt, rowKey), and another
    // for the rowKeys' range when findRowKeyRange. Throws PlatformError.
    static NewestRowsWindow of(const SqliteDatabase& database, const QString& table, int rowCount,
                               bool findRowKeyRange);
};

} // namespace velmora
