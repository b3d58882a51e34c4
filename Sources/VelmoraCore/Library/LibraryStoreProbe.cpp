#include "LibraryStoreProbe.h"

#include "VelmoraCore/Library/MeetingCaptureRecordTable.h"
#include "VelmoraCore/Library/Records/VelmoraMigrationPlan.h"
#include "VelmoraCore/Library/TranscriptionRecordTable.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"

#include <QFile>
#include <QSqlQuery>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora::LibraryStoreProbe {

namespace {

namespace fs = std::filesystem;

// SQLite's own result codes for a damaged file and a file that is not a
// database.
constexpr int corruptCode = 11;
constexpr int notADatabaseCode = 26;

PlatformError storeError(int code, const QString& description) {
    return PlatformError(QStringLiteral("LibraryStore"), code, description);
}

QString pathText(const fs::path& path) {
    return QString::fromStdString(path.string());
}

fs::path withSuffix(const fs::path& file, const char* suffix) {
    fs::path result = file;
    result += suffix;
    return result;
}

// An empty file is an empty database; anything else starts with SQLite's
// 16-byte header string.
void checkHeader(const fs::path& file) {
    QFile store(pathText(file));
    if (!store.open(QIODevice::ReadOnly)) {
        throw storeError(
            store.error(),
            QStringLiteral("The saved Library could not be read (%1)").arg(store.errorString()));
    }
    if (store.size() == 0) {
        return;
    }
    static const QByteArray header("SQLite format 3\0", 16);
    if (store.read(header.size()) != header) {
        throw PlatformError(QStringLiteral("SQLite"), notADatabaseCode,
                            QStringLiteral("file is not a database"));
    }
}

// Every file the store writes must be writable by this process: the store
// file, its companions, and for a companion not there yet the folder that
// will hold it.
void checkWritable(const fs::path& file) {
    QList<fs::path> written{file};
    bool companionMissing = false;
    for (const char* suffix : {"-wal", "-shm"}) {
        const fs::path companion = withSuffix(file, suffix);
        std::error_code error;
        if (fs::exists(companion, error)) {
            written.append(companion);
        } else {
            companionMissing = true;
        }
    }
    for (const fs::path& path : written) {
        if (::access(path.c_str(), W_OK) != 0) {
            const int code = errno;
            throw storeError(code, QStringLiteral("The saved Library cannot be written (%1)")
                                       .arg(QString::fromLocal8Bit(std::strerror(code))));
        }
    }
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    if (companionMissing && ::access(folder.c_str(), W_OK | X_OK) != 0) {
        const int code = errno;
        throw storeError(code, QStringLiteral("The saved Library's folder cannot be written (%1)")
                                   .arg(QString::fromLocal8Bit(std::strerror(code))));
    }
}

// A read-only connection on which SQLite checks the layout of every page it
// loads (cells within the page, free space) before using it, so reading both
// tables through to the end also finds damaged pages among theirs, as
// SQLite's "database disk image is malformed". The file is mapped into
// memory for that reading, which then copies no page out of the file cache;
// the mapping ends with the connection.
SqliteDatabase openCheckingReader(const fs::path& file) {
    SqliteDatabase database = SqliteDatabase::openFileReadOnly(pathText(file));
    database.execute(QStringLiteral("PRAGMA cell_size_check = ON"));
    database.execute(QStringLiteral("PRAGMA mmap_size = 2147418112"));
    return database;
}

void removeAll(const QList<fs::path>& files) {
    for (const fs::path& file : files) {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
}

QStringList userTables(const SqliteDatabase& database) {
    QSqlQuery query = database.execute(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
        "ESCAPE '\\' ORDER BY name"));
    QStringList tables;
    while (query.next()) {
        tables.append(query.value(0).toString());
    }
    return tables;
}

QStringList columnsOf(const SqliteDatabase& database, const QString& table) {
    QSqlQuery query = database.execute(
        QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table});
    QStringList columns;
    while (query.next()) {
        columns.append(query.value(0).toString());
    }
    return columns;
}

void checkCurrentTables(const SqliteDatabase& database) {
    const QStringList tables = userTables(database);
    for (const char* table :
         {VelmoraMigrationPlan::transcriptionRecordTable, VelmoraMigrationPlan::meetingRecordTable,
          VelmoraMigrationPlan::transcriptionSearchIndex, VelmoraMigrationPlan::meetingSearchIndex,
          VelmoraMigrationPlan::transcriptionSegmentTable}) {
        if (!tables.contains(QLatin1String(table))) {
            throw storeError(
                0, QStringLiteral("The saved Library has no %1 table").arg(QLatin1String(table)));
        }
    }
    for (const char* table :
         {VelmoraMigrationPlan::transcriptionRecordTable, VelmoraMigrationPlan::meetingRecordTable,
          VelmoraMigrationPlan::transcriptionSegmentTable}) {
        const QString name = QLatin1String(table);
        if (columnsOf(database, name) != VelmoraMigrationPlan::expectedColumns(name)) {
            throw storeError(0, QStringLiteral("The saved Library's %1 table has other columns "
                                               "than this version of the app expects")
                                    .arg(name));
        }
    }
}

Result check(const fs::path& file) {
    checkHeader(file);
    checkWritable(file);
    const SqliteDatabase database = openCheckingReader(file);
    Result result;
    result.storeVersion = database.userVersion();
    if (result.storeVersion > VelmoraMigrationPlan::currentStoreVersion) {
        throw storeError(result.storeVersion,
                         QStringLiteral("The saved Library was written by a newer version of the "
                                        "app (store version %1)")
                             .arg(result.storeVersion));
    }
    if (result.storeVersion == 0) {
        if (!userTables(database).isEmpty()) {
            throw storeError(0,
                             QStringLiteral("The saved Library holds tables of another program"));
        }
        return result;
    }
    if (result.storeVersion == VelmoraMigrationPlan::currentStoreVersion) {
        checkCurrentTables(database);
        // Nothing writes the store while it is probed: the app opens its
        // own writer afterwards, and a second instance hands over to the
        // first.
        result.entries = TranscriptionRecordTable::fetchListEntries(
            database, QString(), [&file] { return openCheckingReader(file); });
        MeetingCaptureRecordTable::fetch(database, QString());
    }
    return result;
}

} // namespace

Result probe(const fs::path& file) {
    std::error_code error;
    if (!fs::exists(file, error)) {
        return Result{};
    }
    QList<fs::path> companionsMadeByProbe;
    for (const char* suffix : {"-wal", "-shm"}) {
        const fs::path companion = withSuffix(file, suffix);
        if (!fs::exists(companion, error)) {
            companionsMadeByProbe.append(companion);
        }
    }
    try {
        return check(file);
    } catch (const PlatformError& failure) {
        removeAll(companionsMadeByProbe);
        // Damage is SQLite's "corrupt" result (an extended code holds it in
        // its low byte), told in SQLite's words without the step that met it.
        if (failure.domain() == QLatin1String("SQLite") && (failure.code() & 0xff) == corruptCode) {
            throw PlatformError(failure.domain(), corruptCode,
                                QStringLiteral("database disk image is malformed"));
        }
        throw;
    } catch (...) {
        removeAll(companionsMadeByProbe);
        throw;
    }
}

} // namespace velmora::LibraryStoreProbe
