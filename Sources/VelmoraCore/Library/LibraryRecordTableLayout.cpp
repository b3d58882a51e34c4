/*
 * Builds the SQL text for one record table from names fixed at construction: the attribute columns
 * in their given order and the folded column. The write statements put their placeholders in that
 * same order, so callers bind values by position and depend on it.
 */
#include "LibraryRecordTableLayout.h"

namespace velmora {

LibraryRecordTableLayout::LibraryRecordTableLayout(QString table,
                                                   const QList<SchemaAttribute>& attributes,
                                                   QString foldedColumn)
    : table_(std::move(table)), foldedColumn_(std::move(foldedColumn)) {
    for (const SchemaAttribute& attribute : attributes) {
        attributeColumns_.append(attribute.name);
    }
}

QString LibraryRecordTableLayout::insertStatement() const {
    const QStringList columns = attributeColumns_ + QStringList{foldedColumn_};
    QStringList placeholders;
    // fill() with a size also resizes the empty list: two attributes plus the folded column give
    // "?, ?, ?".
    placeholders.fill(QStringLiteral("?"), columns.size());
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table_, columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
}

QString LibraryRecordTableLayout::updateStatement() const {
    QStringList assignments;
    for (const QString& column : attributeColumns_ + QStringList{foldedColumn_}) {
        assignments.append(column + QStringLiteral(" = ?"));
    }
    // The id's placeholder follows the folded text's: with 5 attributes, the folded text is
    // parameter 6 and the id parameter 7, counted from 1.
    return QStringLiteral("UPDATE %1 SET %2 WHERE id = ?")
        .arg(table_, assignments.join(QStringLiteral(", ")));
}

QString LibraryRecordTableLayout::deleteStatement() const {
    return QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table_);
}

QString LibraryRecordTableLayout::selectStatement(const QString& condition) const {
    return selectStatement(selectedColumns(), condition);
}

QStringList LibraryRecordTableLayout::selectedColumns() const {
    // rowKey has to stay last: rowKeyColumn() returns the number of attributes as its index.
    return attributeColumns_ + QStringList{QStringLiteral("rowKey")};
}

QString LibraryRecordTableLayout::selectStatement(const QStringList& columns,
                                                  const QString& condition) const {
    QString statement =
        QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), table_);
    if (!condition.isEmpty()) {
        statement += QStringLiteral(" WHERE ") + condition;
    }
    return statement;
}

} // namespace velmora
