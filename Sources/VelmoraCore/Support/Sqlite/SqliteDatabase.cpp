/*
 * Wraps a QtSql connection that is looked up by its unique name rather than stored. The opening
 * functions all go through open(), which registers the name; close() unregisters it, and an empty
 * name marks an object that owns nothing, as after a move. Statements run through QtSql in
 * execute() or straight on the same connection's sqlite3 handle in read(), so both take part in
 * the same transaction. Failures come out as PlatformError.
 */
#include "SqliteDatabase.h"

#include "VelmoraCore/Support/PlatformError.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <sqlite3.h>

namespace velmora {
namespace {

const QString errorDomain = QStringLiteral("SQLite");

// QtSql gives the native code as text; when that holds no number, the code becomes 0.
PlatformError errorOf(const QSqlError& error) {
    return PlatformError(errorDomain, error.nativeErrorCode().toInt(), error.text());
}

QVariant singleValue(const QSqlDatabase& database, const QString& statement) {
    QSqlQuery query(database);
    if (!query.exec(statement) || !query.next()) {
        throw PlatformError(errorDomain, query.lastError().nativeErrorCode().toInt(),
                            query.lastError().text());
    }
    return query.value(0);
}

} // namespace

SqliteDatabase::SqliteDatabase(QString connectionName)
    : connectionName_(std::move(connectionName)) {}

SqliteDatabase SqliteDatabase::open(const QString& databaseName, const QString& connectOptions) {
    // Declared before the connection, so that a throw below destroys the QSqlDatabase copy first
    // and only then removes the name, in the destructor.
    SqliteDatabase database(QStringLiteral("dantrel-sqlite-") +
                            QUuid::createUuid().toString(QUuid::WithoutBraces));
    QSqlDatabase connection =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), database.connectionName_);
    connection.setDatabaseName(databaseName);
    connection.setConnectOptions(connectOptions);
    if (!connection.open()) {
        throw PlatformError(errorDomain, connection.lastError().nativeErrorCode().toInt(),
                            connection.lastError().text());
    }
    return database;
}

SqliteDatabase SqliteDatabase::openFile(const QString& path) {
    SqliteDatabase database = open(path);
    const QString mode =
        singleValue(database.connection(), QStringLiteral("PRAGMA journal_mode=WAL")).toString();
    if (mode.compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0) {
        throw PlatformError(errorDomain, 0,
                            QStringLiteral("The database could not switch to WAL mode"));
    }
    return database;
}

SqliteDatabase SqliteDatabase::openFileReadOnly(const QString& path) {
    return open(path, QStringLiteral("QSQLITE_OPEN_READONLY"));
}

SqliteDatabase SqliteDatabase::openInMemory() {
    return open(QStringLiteral(":memory:"));
}

SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept
    : connectionName_(std::exchange(other.connectionName_, QString())) {}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
    if (this != &other) {
        // The connection held so far goes first; overwriting its name would leave it registered
        // with nobody to remove it.
        close();
        connectionName_ = std::exchange(other.connectionName_, QString());
    }
    return *this;
}

SqliteDatabase::~SqliteDatabase() {
    close();
}

void SqliteDatabase::close() noexcept {
    if (connectionName_.isEmpty()) {
        return;
    }
    {
        // The inner scope ends this copy before removeDatabase(), which expects no QSqlDatabase or
        // query on the connection to be alive. Those handed out by connection() and execute() must
        // be gone by then as well. Passing false looks the connection up without opening it.
        QSqlDatabase connection = QSqlDatabase::database(connectionName_, false);
        connection.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
    connectionName_.clear();
}

QSqlDatabase SqliteDatabase::connection() const {
    return QSqlDatabase::database(connectionName_, false);
}

QString SqliteDatabase::journalMode() const {
    return singleValue(connection(), QStringLiteral("PRAGMA journal_mode")).toString();
}

int SqliteDatabase::userVersion() const {
    return singleValue(connection(), QStringLiteral("PRAGMA user_version")).toInt();
}

void SqliteDatabase::setUserVersion(int version) {
    QSqlQuery query(connection());
    // PRAGMA takes no bound parameters; the value is an integer, never text.
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version))) {
        throw PlatformError(errorDomain, query.lastError().nativeErrorCode().toInt(),
                            query.lastError().text());
    }
}

QSqlQuery SqliteDatabase::execute(const QString& statement, const QVariantList& values) const {
    QSqlQuery query(connection());
    // Set before the query runs: QtSql then need not cache rows, and they can be read only
    // forwards.
    query.setForwardOnly(true);
    if (!query.prepare(statement)) {
        throw errorOf(query.lastError());
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        throw errorOf(query.lastError());
    }
    return query;
}

sqlite3* SqliteDatabase::nativeHandle() const {
    // QSQLITE hands out its sqlite3 handle under this type name; the plugin
    // and this library use the same system SQLite.
    const QVariant handle = connection().driver()->handle();
    // The variant holds the pointer itself, so constData() points at a sqlite3*, which is read
    // while handle is still alive.
    sqlite3* const* native = qstrcmp(handle.typeName(), "sqlite3*") == 0
                                 ? static_cast<sqlite3* const*>(handle.constData())
                                 : nullptr;
    if (native == nullptr || *native == nullptr) {
        throw PlatformError(errorDomain, 0, QStringLiteral("The database is not open"));
    }
    return *native;
}

SqliteStatementReader SqliteDatabase::read(const QString& statement,
                                           const QVariantList& values) const {
    return SqliteStatementReader(nativeHandle(), statement, values);
}

void SqliteDatabase::keepWriteAheadLogOnClose() {
    sqlite3* const native = nativeHandle();
    // 1 turns the setting on. The null pointer declines the report of the resulting state; it is
    // cast because the function is variadic.
    const int result =
        sqlite3_db_config(native, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
    if (result != SQLITE_OK) {
        throw PlatformError(errorDomain, result, QString::fromUtf8(sqlite3_errstr(result)));
    }
}

void SqliteDatabase::inTransaction(const std::function<void()>& work) {
    QSqlDatabase database = connection();
    // SQLite transactions do not nest, so a call made from within work throws here.
    if (!database.transaction()) {
        throw errorOf(database.lastError());
    }
    try {
        work();
    } catch (...) {
        database.rollback();
        throw;
    }
    if (!database.commit()) {
        // The error is copied before the rollback, which may replace the last error.
        const PlatformError failure = errorOf(database.lastError());
        database.rollback();
        throw failure;
    }
}

} // namespace velmora
