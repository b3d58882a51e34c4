/*
 * Opens SQLite databases on disk and in memory and checks journal mode, stored version, moving and
 * failure. Each test gets its own temporary folder, so a file exists only once that test has
 * opened it. State that must outlast a connection is checked through a second openFile on the same
 * path.
 */
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class SqliteDatabaseTest : public testing::Test {
protected:
    QTemporaryDir folder_;
    QString path() const { return folder_.filePath(QStringLiteral("Library.store")); }
};

TEST_F(SqliteDatabaseTest, FileOpensInWriteAheadLogMode) {
    SqliteDatabase database = SqliteDatabase::openFile(path());
    EXPECT_EQ(database.journalMode(), QStringLiteral("wal"));

    QSqlQuery query(database.connection());
    ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE notes (text TEXT)")));
    ASSERT_TRUE(query.prepare(QStringLiteral("INSERT INTO notes (text) VALUES (?)")));
    // Bound as a value, the quote and the semicolons stay plain text; the row is read back
    // unchanged below.
    query.addBindValue(QStringLiteral("it's; DROP TABLE notes; --"));
    ASSERT_TRUE(query.exec());
    // The log file is there while the writing connection is still open, so the reader below sees a
    // row that was committed in write-ahead mode.
    EXPECT_TRUE(QFileInfo::exists(path() + QStringLiteral("-wal")));

    // A second connection on the same file sees the committed row.
    const SqliteDatabase reader = SqliteDatabase::openFile(path());
    QSqlQuery read(reader.connection());
    ASSERT_TRUE(read.exec(QStringLiteral("SELECT text FROM notes")));
    ASSERT_TRUE(read.next());
    EXPECT_EQ(read.value(0).toString(), QStringLiteral("it's; DROP TABLE notes; --"));
}

TEST_F(SqliteDatabaseTest, UserVersionSurvivesReopening) {
    {
        // The inner scope closes this connection before the file is opened again, so 7 must come
        // from the file.
        SqliteDatabase database = SqliteDatabase::openFile(path());
        EXPECT_EQ(database.userVersion(), 0);
        database.setUserVersion(7);
    }
    const SqliteDatabase reopened = SqliteDatabase::openFile(path());
    EXPECT_EQ(reopened.userVersion(), 7);
}

TEST_F(SqliteDatabaseTest, MovedConnectionStaysUsableAndClosesOnce) {
    SqliteDatabase first = SqliteDatabase::openFile(path());
    SqliteDatabase second = std::move(first);
    second.setUserVersion(3);
    // Assigning to a moved-from object must give it a new connection without closing the one that
    // second took over. The versions tell them apart: 3 in the file, 0 in the fresh in-memory
    // database.
    first = SqliteDatabase::openInMemory();
    EXPECT_EQ(second.userVersion(), 3);
    EXPECT_EQ(first.userVersion(), 0);
}

TEST_F(SqliteDatabaseTest, UnreachableFolderIsReportedAsSqliteError) {
    const QString unreachable = folder_.filePath(QStringLiteral("missing/deeper/Library.store"));
    try {
        SqliteDatabase::openFile(unreachable);
        FAIL() << "opening a file in a missing folder succeeded";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.domain(), QStringLiteral("SQLite"));
    }
    // The failed open must not have created the missing parent folders either.
    EXPECT_FALSE(QDir(folder_.filePath(QStringLiteral("missing"))).exists());
}

TEST_F(SqliteDatabaseTest, InMemoryDatabaseNeedsNoFile) {
    const SqliteDatabase database = SqliteDatabase::openInMemory();
    EXPECT_EQ(database.journalMode(), QStringLiteral("memory"));
    EXPECT_TRUE(QDir(folder_.path()).isEmpty());
}

} // namespace
} // namespace velmora
