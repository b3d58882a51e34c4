/*
 * Writes rows through SqliteDatabase::execute and reads them through SqliteStatementReader, which
 * steps row by row with next() and hands out typed columns by index. Both sides use one database
 * object per test, because a plain in-memory database belongs to the connection that opened it.
 * The tests cover value types, NULL, bound parameters and the errors that read() reports.
 */
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"
#include "VelmoraCore/Support/Sqlite/SqliteStatementReader.h"

#include <QUuid>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

class SqliteStatementReaderTest : public testing::Test {
protected:
    // Members are initialised before the constructor body runs, so database_ is already open here
    // although it is declared last.
    SqliteStatementReaderTest() {
        database_.execute(QStringLiteral("CREATE TABLE cells (text TEXT, bytes BLOB, number REAL, "
                                         "count INTEGER)"));
    }
    void insert(const QVariantList& values) {
        database_.execute(QStringLiteral("INSERT INTO cells VALUES (?, ?, ?, ?)"), values);
    }

    SqliteDatabase database_ = SqliteDatabase::openInMemory();
};

// Values written through QtSql read back the same through the C interface,
// with NULL kept apart from empty text and zero bytes.
TEST_F(SqliteStatementReaderTest, ReadsBackWhatQtSqlWrote) {
    const QString text = QStringLiteral("Grüße 🎙 naïve");
    // The length 3 is needed because the first byte is zero and would otherwise end the array at
    // once. The shift gives 1099511627776, which does not fit in 32 bits.
    insert({text, QByteArray("\0\x01\xff", 3), 2.5, qint64(1) << 40});
    // Built from an empty literal, the string is empty but not null; a default QString would be
    // null and QtSql would store it as NULL.
    insert({QString(QLatin1String("")), QByteArray(""), -0.125, 0});
    // These variants have a type but no value, which QtSql binds as NULL.
    insert({QVariant(QMetaType::fromType<QString>()), QVariant(QMetaType::fromType<QByteArray>()),
            QVariant(QMetaType::fromType<double>()), QVariant(QMetaType::fromType<qint64>())});

    SqliteStatementReader row =
        database_.read(QStringLiteral("SELECT * FROM cells ORDER BY rowid"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.text(0), text);
    EXPECT_EQ(row.bytes(1), QByteArray("\0\x01\xff", 3));
    EXPECT_EQ(row.real(2), 2.5);
    EXPECT_EQ(row.integer(3), qint64(1) << 40);
    EXPECT_FALSE(row.isNull(0));

    ASSERT_TRUE(row.next());
    EXPECT_FALSE(row.isNull(0));
    EXPECT_TRUE(row.text(0).isEmpty());
    EXPECT_FALSE(row.isNull(1));
    EXPECT_TRUE(row.bytes(1).isEmpty());
    EXPECT_EQ(row.real(2), -0.125);

    ASSERT_TRUE(row.next());
    for (int column = 0; column < 4; ++column) {
        EXPECT_TRUE(row.isNull(column)) << column;
    }
    // A NULL column comes back as a null QString or QByteArray, while the second row's values are
    // only empty.
    EXPECT_TRUE(row.text(0).isNull());
    EXPECT_TRUE(row.bytes(1).isNull());
    EXPECT_FALSE(row.next());
}

TEST_F(SqliteStatementReaderTest, BoundValuesAreNeverSplicedIntoTheStatement) {
    insert({QStringLiteral("it's; DROP TABLE cells; --"), QByteArray("x"), 1.0, 1});
    insert({QStringLiteral("other"), QByteArray("y"), 2.0, 2});

    // Only the first row fits every condition. The bound true has to compare equal to the stored
    // count 1, and the typed null string has to arrive as NULL for the last condition to hold.
    SqliteStatementReader row =
        database_.read(QStringLiteral("SELECT count FROM cells WHERE text = ? AND bytes = ? AND "
                                      "number = ? AND count = ? AND ? IS NULL"),
                       {QStringLiteral("it's; DROP TABLE cells; --"), QByteArray("x"), 1.0, true,
                        QVariant(QMetaType::fromType<QString>())});
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.integer(0), 1);
    EXPECT_FALSE(row.next());
}

TEST_F(SqliteStatementReaderTest, FailuresAreReportedAsSqliteErrors) {
    // Runs the work and expects a PlatformError with this SQLite result code; returning normally
    // counts as a failure too.
    const auto expectSqliteError = [](const std::function<void()>& work, int code) {
        try {
            work();
            ADD_FAILURE() << "no error thrown";
        } catch (const PlatformError& error) {
            EXPECT_EQ(error.domain(), QStringLiteral("SQLite"));
            EXPECT_EQ(error.code(), code);
            EXPECT_FALSE(error.description().isEmpty());
        }
    };
    // SQLITE_ERROR for a statement that does not compile, SQLITE_MISMATCH
    // for a value that has no stored form.
    expectSqliteError([&] { database_.read(QStringLiteral("SELECT * FROM missing")); }, 1);
    // A QUuid variant is none of the types SQLite stores, so the failure comes from binding and
    // not from the statement, which is valid.
    expectSqliteError(
        [&] {
            database_.read(QStringLiteral("SELECT ?"), {QVariant::fromValue(QUuid::createUuid())});
        },
        20);
}

} // namespace
} // namespace velmora
