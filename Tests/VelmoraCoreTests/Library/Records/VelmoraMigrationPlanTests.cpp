/*
 * Runs the migration on real SQLite files in a temporary folder and inspects the result through
 * SQL. An empty file gets its tables and the current store version, a second run changes nothing,
 * and a file with a higher version is refused before anything is created. The column checks tie
 * the tables to the names that the plan itself expects.
 */
#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Library/Records/VelmoraMigrationPlan.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

QStringList columns(const SqliteDatabase& database, const char* table) {
    QSqlQuery query =
        database.execute(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"),
                         {QLatin1String(table)});
    QStringList names;
    while (query.next()) {
        names.append(query.value(0).toString());
    }
    return names;
}

TEST(VelmoraMigrationPlanTest, OneSchemaAndNoStages) {
    EXPECT_EQ(VelmoraMigrationPlan::schemas(),
              QList<VelmoraSchemaV1::SchemaVersion>{VelmoraSchemaV1::versionIdentifier()});
    // With a single schema version there is nothing to step between.
    EXPECT_TRUE(VelmoraMigrationPlan::stages().isEmpty());
}

class VelmoraMigrationPlanFileTest : public testing::Test {
protected:
    // Created anew for each test and deleted with its contents when the fixture goes away, so no
    // store carries over.
    QTemporaryDir folder_;
    QString path() const { return folder_.filePath(QStringLiteral("VelmoraHistory.store")); }
};

TEST_F(VelmoraMigrationPlanFileTest, EmptyFileMigratesToTablesOfEveryAttribute) {
    {
        // The inner block ends this connection before the file is opened again, so the checks read
        // what reached the file.
        SqliteDatabase database = SqliteDatabase::openFile(path());
        VelmoraMigrationPlan::migrate(database);
        VelmoraMigrationPlan::migrate(database); // a current store is left as it is
    }
    const SqliteDatabase reopened = SqliteDatabase::openFile(path());
    EXPECT_EQ(reopened.userVersion(), VelmoraMigrationPlan::currentStoreVersion);
    for (const char* table :
         {VelmoraMigrationPlan::transcriptionRecordTable, VelmoraMigrationPlan::meetingRecordTable,
          VelmoraMigrationPlan::transcriptionSegmentTable}) {
        EXPECT_EQ(columns(reopened, table),
                  VelmoraMigrationPlan::expectedColumns(QLatin1String(table)));
    }
}

TEST_F(VelmoraMigrationPlanFileTest, MeetingColumnsCarryTheSchemaDefaults) {
    SqliteDatabase database = SqliteDatabase::openFile(path());
    VelmoraMigrationPlan::migrate(database);
    // Names just four columns. The columns read back below are left out, so their values come from
    // the table's defaults.
    database.execute(QStringLiteral("INSERT INTO MeetingCaptureRecord (id, title, createdAt, "
                                    "statusRawValue) VALUES (?, ?, ?, ?)"),
                     {QStringLiteral("A"), QStringLiteral("t"), 0.0, QStringLiteral("draft")});
    QSqlQuery query = database.execute(QStringLiteral(
        "SELECT sourceConfiguration, assetsStorage, topicsStorage, searchableText FROM "
        "MeetingCaptureRecord"));
    // A query stands before its first row until next() succeeds, so the values must not be read
    // earlier.
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), QString());
    EXPECT_EQ(query.value(1).toByteArray(), MeetingCaptureRecord::emptyListStorage());
    EXPECT_EQ(query.value(2).toByteArray(), QByteArray("[]"));
    EXPECT_EQ(query.value(3).toString(), QString());
}

TEST_F(VelmoraMigrationPlanFileTest, NewerStoreVersionIsRefusedAndLeftAlone) {
    SqliteDatabase database = SqliteDatabase::openFile(path());
    // Marks the empty file as one version ahead of what the plan knows.
    database.setUserVersion(VelmoraMigrationPlan::currentStoreVersion + 1);
    EXPECT_THROW(VelmoraMigrationPlan::migrate(database), PlatformError);
    EXPECT_EQ(database.userVersion(), VelmoraMigrationPlan::currentStoreVersion + 1);
    // The version alone adds no entry to sqlite_master, so a count of 0 shows that the refusal
    // came before the first table was created.
    QSqlQuery query = database.execute(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 0);
}

} // namespace
} // namespace velmora
