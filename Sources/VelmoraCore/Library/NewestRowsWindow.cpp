/*
 * Works out an SQL condition that selects the newest rowCount rows of a table, ordered by
 * createdAt and then rowKey. One query finds the window's last row and looks one row further to
 * see whether anything lies outside. When nothing does, the window is returned as constructed,
 * with no condition or key range filled in.
 */
#include "NewestRowsWindow.h"

#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"

namespace velmora {

NewestRowsWindow NewestRowsWindow::of(const SqliteDatabase& database, const QString& table,
                                      int rowCount, bool findRowKeyRange) {
    // A condition of "0" is false for every row, so an empty window selects nothing.
    if (rowCount <= 0) {
        return {QStringLiteral("0"), {}, false, std::nullopt, std::nullopt};
    }
    // The window's last row, the row after it if any, and the smallest and
    // largest rowKey of the window, all from the index alone.
    const QString newestFirst = QStringLiteral("ORDER BY createdAt DESC, rowKey DESC");
    const auto inWindow = [&](const QString& aggregate) {
        return findRowKeyRange
                   ? QStringLiteral("(SELECT %4(rowKey) FROM (SELECT rowKey FROM %1 %2 LIMIT %3))")
                         .arg(table, newestFirst)
                         .arg(rowCount)
                         .arg(aggregate)
                   : QStringLiteral("NULL");
    };
    // With rowCount 3 the offset is 2, so the query returns the third newest row and, if there is
    // one, the fourth.
    SqliteStatementReader edge =
        database.read(QStringLiteral("SELECT createdAt, rowKey, %3, %4 FROM %1 %2 LIMIT 2 OFFSET ?")
                          .arg(table, newestFirst, inWindow(QStringLiteral("min")),
                               inWindow(QStringLiteral("max"))),
                      {rowCount - 1});
    NewestRowsWindow window;
    if (!edge.next()) {
        return window;
    }
    const bool lastMissesDate = edge.isNull(0);
    const double lastCreatedAt = lastMissesDate ? 0.0 : edge.real(0);
    const qint64 lastRowKey = edge.integer(1);
    const auto rowKeyIn = [&edge](int column) {
        return edge.isNull(column) ? std::nullopt : std::optional(edge.integer(column));
    };
    // Both must be read before the next call to next(), which moves the reader off the window's
    // last row.
    const std::optional<qint64> lowestRowKey = rowKeyIn(2);
    const std::optional<qint64> highestRowKey = rowKeyIn(3);
    if (!edge.next()) {
        return window;
    }
    window.holdsWholeTable = false;
    window.lowestRowKey = lowestRowKey;
    window.highestRowKey = highestRowKey;
    // SQLite sorts NULL below every value, so undated rows come last in descending order.
    // Comparing a pair with a NULL date yields NULL, hence the separate condition.
    if (lastMissesDate) {
        // Every dated row, then the undated ones from the last rowKey up.
        window.condition = QStringLiteral("(createdAt IS NOT NULL OR rowKey >= ?)");
        window.values = {lastRowKey};
    } else {
        // With a last row of (5.0, 12), rows (5.0, 13) and (6.0, 1) match and (5.0, 11) does not.
        // Undated rows compare as NULL and drop out, as they sort after the window.
        window.condition = QStringLiteral("(createdAt, rowKey) >= (?, ?)");
        window.values = {lastCreatedAt, lastRowKey};
    }
    return window;
}

} // namespace velmora
