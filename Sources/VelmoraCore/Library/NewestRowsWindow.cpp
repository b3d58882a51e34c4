#include "NewestRowsWindow.h"

#include "VelmoraCore/Platform/Sqlite/SqliteDatabase.h"

#include <algorithm>

namespace velmora {

NewestRowsWindow NewestRowsWindow::of(const SqliteDatabase& database, const QString& table,
                                      int rowCount) {
    if (rowCount <= 0) {
        return {QStringLiteral("0"), {}, false, std::nullopt};
    }
    // One row more than the window, to tell whether the window ends
    // before the table does.
    SqliteStatementReader rows = database.read(
        QStringLiteral("SELECT createdAt, rowKey FROM %1 ORDER BY createdAt DESC, rowKey DESC "
                       "LIMIT ?")
            .arg(table),
        {qint64(rowCount) + 1});
    NewestRowsWindow window;
    bool lastMissesDate = false;
    double lastCreatedAt = 0.0;
    qint64 lastRowKey = 0;
    for (int row = 0; rows.next(); ++row) {
        if (row == rowCount) {
            window.holdsWholeTable = false;
            break;
        }
        lastMissesDate = rows.isNull(0);
        lastCreatedAt = lastMissesDate ? 0.0 : rows.real(0);
        lastRowKey = rows.integer(1);
        window.lowestRowKey = std::min(window.lowestRowKey.value_or(lastRowKey), lastRowKey);
    }
    if (window.holdsWholeTable) {
        return window;
    }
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
