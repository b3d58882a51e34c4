#pragma once

#include "VelmoraCore/Library/Records/SchemaAttribute.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// The statements of one record table of the library store: its attribute
// columns in declaration order, then the folded copy of its searchable
// text. Values are always bound to the placeholders, never spliced in.
class LibraryRecordTableLayout {
public:
    LibraryRecordTableLayout(QString table, const QList<SchemaAttribute>& attributes,
                             QString foldedColumn);

    const QString& table() const { return table_; }
    const QString& foldedColumn() const { return foldedColumn_; }

    // Binds the attribute values, then the folded text.
    QString insertStatement() const;
    // Binds the attribute values, then the folded text, then the id.
    QString updateStatement() const;
    // Binds the id.
    QString deleteStatement() const;
    // Every attribute column, then rowKey (at rowKeyColumn()), of the rows
    // that match condition (every row when it is empty), in storage order.
    QString selectStatement(const QString& condition = {}) const;
    int rowKeyColumn() const { return int(attributeColumns_.size()); }
    // The columns selectStatement() reads, in order, for a caller that
    // reads some of them through an expression or adds more.
    QStringList selectedColumns() const;
    QString selectStatement(const QStringList& columns, const QString& condition) const;

private:
    QString table_;
    QStringList attributeColumns_;
    QString foldedColumn_;
};

} // namespace velmora
