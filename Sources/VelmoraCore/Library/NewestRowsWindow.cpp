#include "NewestRowsWindow.h"

#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"

namespace velmora {

NewestRowsWindow NewestRowsWindow::of(const SqliteDatabase& database, const QString& table,
                                      int rowCount, bool findLowestRowKey) {
    if (rowCount <= 0) {
        return {QStringLiteral("0"), {}, false, std::nullopt};
    }
    // The window's last row, the row after it if any, and the smallest
    // rowKey of the window, all from the index alone.
    const QString newestFirst = QStringLiteral("ORDER BY createdAt DESC, rowKey DESC");
    const QString lowest =
        findLowestRowKey
            ? QStringLiteral("(SELECT min(rowKey) FROM (SELECT rowKey FROM %1 %2 LIMIT %3))")
                  .arg(table, newestFirst)
                  .arg(rowCount)
            : QStringLiteral("NULL");
    SqliteStatementReader edge =
        database.read(QStringLiteral("SELECT createdAt, rowKey, %3 FROM %1 %2 LIMIT 2 OFFSET ?")
                          .arg(table, newestFirst, lowest),
                      {rowCount - 1});
    NewestRowsWindow window;
    if (!edge.next()) {
        return window;
    }
    const bool lastMissesDate = edge.isNull(0);
    const double lastCreatedAt = lastMissesDate ? 0.0 : edge.real(0);
    const qint64 lastRowKey = edge.integer(1);
    const std::optional<qint64> lowestRowKey =
        edge.isNull(2) ? std::nullopt : std::optional(edge.integer(2));
    if (!edge.next()) {
        return window;
    }
    window.holdsWholeTable = false;
    window.lowestRowKey = lowestRowKey;
    if (lastMissesDate) {
        // Every dated row, then the undated ones from the last rowKey up.
        window.condition = QStringLiteral("(createdAt IS NOT NULL OR rowKey >= ?)");
        window.values = {lastRowKey};
    } else {
        window.condition = QStringLiteral("(createdAt, rowKey) >= (?, ?)");
        window.values = {lastCreatedAt, lastRowKey};
    }
    return window;
}

} // namespace velmora
