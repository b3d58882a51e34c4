#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace velmora {

// One SELECT statement stepped through SQLite's C interface, for reading
// many rows without a QVariant per value. The connection is borrowed and
// must outlive the reader. Failures throw PlatformError (domain "SQLite",
// the SQLite result code).
class SqliteStatementReader {
public:
    // Prepares statement and binds values in order (null, text, bytes,
    // numbers and Booleans).
    SqliteStatementReader(sqlite3* connection, const QString& statement,
                          const QVariantList& values = {});

    // Moves to the next row; false once every row has been read.
    bool next();

    // The values of the current row by column index.
    bool isNull(int column) const;
    // A null QString for NULL.
    QString text(int column) const;
    double real(int column) const;
    qint64 integer(int column) const;
    // A null QByteArray for NULL and for zero bytes.
    QByteArray bytes(int column) const;

private:
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* statement) const noexcept;
    };

    void bind(int index, const QVariant& value);
    [[noreturn]] void throwLastError(const QString& action) const;

    sqlite3* connection_;
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement_;
};

} // namespace velmora
