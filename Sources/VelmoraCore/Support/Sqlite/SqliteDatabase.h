#pragma once

#include "SqliteStatementReader.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>

namespace velmora {

// One QtSql connection to an SQLite file, opened in write-ahead-log mode.
// Each instance owns a connection of its own name and removes it when
// destroyed, so several stores and threads never share a connection by
// accident.
class SqliteDatabase {
public:
    // Opens (creating if needed) the file at path. Throws PlatformError
    // (domain "SQLite") when the file cannot be opened or the journal mode
    // cannot be switched to WAL.
    static SqliteDatabase openFile(const QString& path);
    // Opens an existing file for reading only, without changing its journal
    // mode. SQLite may still create the "-wal" and "-shm" companions of a
    // database in WAL mode. Throws PlatformError (domain "SQLite").
    static SqliteDatabase openFileReadOnly(const QString& path);
    // A private database that lives in memory for as long as this object.
    static SqliteDatabase openInMemory();

    SqliteDatabase(SqliteDatabase&& other) noexcept;
    SqliteDatabase& operator=(SqliteDatabase&& other) noexcept;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    ~SqliteDatabase();

    QSqlDatabase connection() const;
    QString journalMode() const;
    int userVersion() const;
    void setUserVersion(int version);

    // Runs one statement with its values bound in order (never spliced into
    // the text) and returns the query positioned before its first row.
    // Throws PlatformError (domain "SQLite", the SQLite result code).
    QSqlQuery execute(const QString& statement, const QVariantList& values = {}) const;
    // Runs one SELECT with its values bound in order, read through SQLite's
    // own interface on this connection: for many rows, without a QVariant
    // per value. The reader must not outlive this object. Throws
    // PlatformError (domain "SQLite", the SQLite result code).
    SqliteStatementReader read(const QString& statement, const QVariantList& values = {}) const;
    // When this connection closes, the write-ahead log is left as it is: no
    // checkpoint copies it into the database file. Throws PlatformError.
    void keepWriteAheadLogOnClose();
    // Runs work inside one transaction: committed when work returns, rolled
    // back when it throws (the exception is passed on). Throws PlatformError
    // when the transaction cannot begin or commit.
    void inTransaction(const std::function<void()>& work);

private:
    explicit SqliteDatabase(QString connectionName);
    static SqliteDatabase open(const QString& databaseName, const QString& connectOptions = {});
    void close() noexcept;
    sqlite3* nativeHandle() const;

    QString connectionName_;
};

} // namespace velmora
