#pragma once

#include <QSqlDatabase>
#include <QString>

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

private:
    explicit SqliteDatabase(QString connectionName);
    static SqliteDatabase open(const QString& databaseName);
    void close() noexcept;

    QString connectionName_;
};

} // namespace velmora
