/*
 * Checks how the library lists its records: shortened texts, the newest matches within a limited
 * number of rows, and fetches that run on another thread. Each test writes its records to a store
 * file in a temporary folder and compares the store's answers with the written records, with a
 * query of its own over a second connection, or with another fetch. Listings run from newest to
 * oldest, with equal dates ordered by descending rowKey, and the expected lists depend on that
 * order.
 */
#include "VelmoraCore/Library/LibraryRecordForm.h"
#include "VelmoraCore/Library/LibrarySearchFilter.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Library/Records/VelmoraMigrationPlan.h"
#include "VelmoraCore/Library/TranscriptionRecordTable.h"
#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"
#include "VelmoraCoreTests/Library/LibraryTestRecords.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <future>

namespace velmora {
namespace libraryStoreListingTests {

namespace fs = std::filesystem;

using libraryTestRecords::minute;
using libraryTestRecords::record;
using libraryTestRecords::texts;

class LibraryStoreListingTest : public testing::Test {
protected:
    // Declared before the path below because members are initialized in order and the path is
    // built from this folder. The folder and the store file in it are removed with the fixture.
    QTemporaryDir folder_;
    fs::path file_ = fs::path(folder_.path().toStdString()) / "VelmoraHistory.store";

    // Writes count records whose texts are their numbers, at random minutes
    // (with ties), through a connection of its own.
    void writeNumberedRecords(int count) const {
        // Opening the store first sets up the file that the plain connection below writes into;
        // the returned store is not kept.
        LibraryStore::openPersistent(file_, *FileOperations::standard());
        SqliteDatabase database = SqliteDatabase::openFile(QString::fromStdString(file_.string()));
        // The fixed seed gives the same dates on every run. With 3000 records over 900 minutes,
        // equal dates are certain.
        QRandomGenerator generator(11);
        // One transaction for all rows, since committing each of up to 20,000 inserts by itself
        // would be far slower.
        database.inTransaction([&] {
            for (int number = 0; number < count; ++number) {
                TranscriptionRecordTable::insert(
                    database, record(QString::number(number), minute(int(generator.bounded(900)))));
            }
        });
    }
    // Every text in the order the library lists them.
    QStringList textsNewestFirst() const {
        const SqliteDatabase check =
            SqliteDatabase::openFileReadOnly(QString::fromStdString(file_.string()));
        // The second sort key decides between equal dates. Without it their order would be left to
        // SQLite and could differ from the store's.
        QSqlQuery ordered =
            check.execute(QStringLiteral("SELECT text FROM %1 ORDER BY createdAt DESC, rowKey DESC")
                              .arg(QLatin1String(VelmoraMigrationPlan::transcriptionRecordTable)));
        QStringList texts;
        while (ordered.next()) {
            texts.append(ordered.value(0).toString());
        }
        return texts;
    }
};

// What a listing fetch reads of each text is what listingFormOf() makes of
// the whole record: the start of long texts (counted in characters, a
// surrogate pair as one, leading blanks skipped), short ones unchanged.
TEST_F(LibraryStoreListingTest, ListingFormKeepsOnlyTheStartOfLongTexts) {
    // One character but two UTF-16 units, so cutting by QString length would keep half as many and
    // could split a pair.
    const QString emoji = QStringLiteral("\U0001F600");
    struct Case {
        QString text;
        bool abbreviated;
        QString listedText;
    };
    const QString longText = QStringLiteral("word ").repeated(200);
    // The cases sit on both sides of the limit: a text of exactly listingTextLength is unchanged
    // and one character more is cut. Leading blanks are skipped only when a text is shortened; the
    // short one keeps its own.
    const QList<Case> cases{
        {QStringLiteral("  short, kept with its blanks \n"), false,
         QStringLiteral("  short, kept with its blanks \n")},
        {QString(listingTextLength, u'a'), false, QString(listingTextLength, u'a')},
        {QString(listingTextLength + 1, u'b'), true, QString(listingTextLength, u'b')},
        {longText, true, longText.left(listingTextLength)},
        {QStringLiteral(" \t\n\r ") + longText, true, longText.left(listingTextLength)},
        {emoji.repeated(listingTextLength + 1), true, emoji.repeated(listingTextLength)},
        {QStringLiteral("é").repeated(listingTextLength), false,
         QStringLiteral("é").repeated(listingTextLength)},
    };
    const std::shared_ptr<LibraryStore> store =
        LibraryStore::openPersistent(file_, *FileOperations::standard()).store;
    QList<TranscriptionRecord> written;
    for (qsizetype index = 0; index < cases.size(); ++index) {
        // Each record is dated later than the one before and put in front, so this list is newest
        // first, like the listing it is compared with.
        written.prepend(record(cases[index].text, minute(int(index))));
        store->insertRecord(written.first());
    }
    const QList<TranscriptionRecord> listed =
        store->fetchRecords(QString(), LibraryRecordForm::listing);
    const QList<TranscriptionRecord> reopened =
        LibraryStore::openPersistent(file_, *FileOperations::standard()).records;
    ASSERT_EQ(listed.size(), cases.size());
    for (qsizetype index = 0; index < cases.size(); ++index) {
        // The cases were written oldest first, so they are read backwards: of seven cases,
        // listed[0] belongs to cases[6].
        const Case& expected = cases[cases.size() - 1 - index];
        const TranscriptionRecord& item = listed[index];
        EXPECT_EQ(item.isTextAbbreviated, expected.abbreviated) << index;
        EXPECT_EQ(item.text, expected.listedText) << index;
        EXPECT_EQ(item, listingFormOf(written[index])) << index;
        EXPECT_EQ(reopened[index], item) << index;
        // Everything but the text is read whole.
        TranscriptionRecord whole = item;
        whole.text = written[index].text;
        whole.isTextAbbreviated = false;
        EXPECT_EQ(whole, written[index]) << index;
        // Fetching by id gives the whole text, even of a record that was shortened in the listing.
        EXPECT_EQ(store->record(item.id), written[index]) << index;
    }
    EXPECT_EQ(store->fetchRecords(QString()), written);
    // The search finds the two long texts, cases 4 and 3, which are at 2 and 3 in the newest-first
    // listing.
    EXPECT_EQ(store->fetchRecords(QStringLiteral("word word"), LibraryRecordForm::listing),
              (QList<TranscriptionRecord>{listed[2], listed[3]}));
}

// The newest records are exactly the matches among the newest rows, so the
// start of the whole result, for queries with and without the trigram
// index, with none or every record matching.
TEST_F(LibraryStoreListingTest, NewestRecordsAreTheStartOfTheWholeResult) {
    constexpr int recordCount = 3000;
    writeNumberedRecords(recordCount);
    const QStringList everyText = textsNewestFirst();
    const std::shared_ptr<LibraryStore> store =
        LibraryStore::openPersistent(file_, *FileOperations::standard()).store;
    struct Limits {
        int scannedRows;
        int limit;
    };
    // The numbers stay below 3000, so "99999" matches nothing, while "12" and "1" are too short
    // for a trigram and "345" is just long enough.
    for (const QString& query : {QString(), QStringLiteral("12"), QStringLiteral("345"),
                                 QStringLiteral("99999"), QStringLiteral("1")}) {
        const QStringList whole = texts(store->fetchRecords(query));
        for (const Limits limits : {Limits{100, 10}, Limits{50, 1000}, Limits{5000, 10},
                                    Limits{5000, 5000}, Limits{recordCount, 5000}}) {
            // Clamped because first() must not be asked for more entries than the list has, and
            // some windows are larger than the library. The order of steps matters: the window is
            // cut before the matches are picked and the limit applied.
            QStringList expected = everyText.first(std::min(limits.scannedRows, recordCount));
            expected.removeIf([&](const QString& text) { return !text.contains(query); });
            expected = expected.first(std::min<qsizetype>(expected.size(), limits.limit));
            const NewestTranscriptionRecords newest = store->fetchNewestRecords(
                query, limits.scannedRows, limits.limit, LibraryRecordForm::listing);
            const std::string label = query.toStdString() + " " +
                                      std::to_string(limits.scannedRows) + " " +
                                      std::to_string(limits.limit);
            EXPECT_EQ(texts(newest.records), expected) << label;
            EXPECT_EQ(whole.first(expected.size()), expected) << label;
            // Complete means that every row was scanned and the limit was not reached. For "345"
            // with 5000 rows and a limit of 10, the three matches 345, 1345 and 2345 are complete.
            // For an empty query the ten records returned are not, since reaching the limit leaves
            // open whether more exist.
            EXPECT_EQ(newest.isComplete,
                      limits.scannedRows >= recordCount && expected.size() < limits.limit)
                << label;
        }
    }
}

// The newest records are the rows the windowed statement they replace
// lists (the matches among the newest rows, read whole and sorted), for
// every kind of search: none, two letters (no trigram), a word and a phrase
// through the trigram index, folded case and accents, LIKE's own
// characters, no match; over windows that end inside runs of equal dates,
// in a library written out of date order.
TEST_F(LibraryStoreListingTest, NewestRecordsListWhatTheWindowedStatementListed) {
    const QStringList words{QStringLiteral("Café"),    QStringLiteral("straße"),
                            QStringLiteral("50%_off"), QStringLiteral("a\\b"),
                            QStringLiteral("quartz"),  QStringLiteral("zebra finch"),
                            QStringLiteral("ab"),      QStringLiteral("note")};
    const std::shared_ptr<LibraryStore> store =
        LibraryStore::openPersistent(file_, *FileOperations::standard()).store;
    QRandomGenerator generator(5);
    // About five records share each minute, and they are inserted in random date order, so neither
    // the date nor the insertion order alone gives the right listing.
    for (int number = 0; number < 1500; ++number) {
        QStringList text{QString::number(number)};
        for (int word = 0; word < 3; ++word) {
            text.append(words[int(generator.bounded(qsizetype(words.size())))]);
        }
        store->insertRecord(record(text.join(u' '), minute(int(generator.bounded(300)))));
    }
    const SqliteDatabase reader =
        SqliteDatabase::openFileReadOnly(QString::fromStdString(file_.string()));
    const QString table = QLatin1String(VelmoraMigrationPlan::transcriptionRecordTable);
    // The reference result: the inner SELECT picks the newest rows, the search condition then
    // thins them out, and the outer LIMIT comes last. Moving the condition inside would search
    // beyond the window and give other rows.
    const auto windowedStatement = [&](const QString& query, int scannedRows, int limit) {
        const LibrarySearchFilter filter = LibrarySearchFilter::matching(
            query, QLatin1String(VelmoraMigrationPlan::transcriptionFoldedTextColumn),
            QLatin1String(VelmoraMigrationPlan::transcriptionSearchIndex));
        QString statement =
            QStringLiteral("SELECT id FROM %1 WHERE rowKey IN (SELECT rowKey FROM %1 ORDER BY "
                           "createdAt DESC, rowKey DESC LIMIT ?)")
                .arg(table);
        // An empty condition adds nothing, since "AND ()" is not valid SQL.
        if (!filter.condition.isEmpty()) {
            statement += QStringLiteral(" AND (%1)").arg(filter.condition);
        }
        statement += QStringLiteral(" ORDER BY createdAt DESC, rowKey DESC LIMIT ?");
        // The values must follow the order of the question marks: the window size, the filter's
        // own values, then the limit.
        SqliteStatementReader rows =
            reader.read(statement, QVariantList{scannedRows} + filter.values + QVariantList{limit});
        QList<QUuid> ids;
        while (rows.next()) {
            ids.append(QUuid::fromString(rows.text(0)));
        }
        return ids;
    };
    struct Window {
        int scannedRows;
        int limit;
    };
    for (const QString& query :
         {QString(), QStringLiteral("ab"), QStringLiteral("QUARTZ"), QStringLiteral("cafe"),
          QStringLiteral("STRASSE"), QStringLiteral("zebra finch 1"), QStringLiteral("%_o"),
          QStringLiteral("a\\"), QStringLiteral("no such words"), QStringLiteral("1")}) {
        // The windows go from a single row, over one row short of the 1500 in the library and
        // exactly all of them, to far more than it holds.
        for (const Window window : {Window{1, 200}, Window{333, 200}, Window{777, 20},
                                    Window{1499, 5000}, Window{1500, 5000}, Window{4000, 7}}) {
            QList<QUuid> listed;
            // The loop ranges over a member of the returned temporary, which keeps the whole
            // result alive until the loop ends.
            for (const TranscriptionRecord& item :
                 store
                     ->fetchNewestRecords(query, window.scannedRows, window.limit,
                                          LibraryRecordForm::listing)
                     .records) {
                listed.append(item.id);
            }
            // The ids are compared in order, so a wrong choice among equal dates at the edge of a
            // window fails even when the number of rows is right.
            EXPECT_EQ(listed, windowedStatement(query, window.scannedRows, window.limit))
                << query.toStdString() << " " << window.scannedRows << " " << window.limit;
        }
    }
}

// A detached fetch runs on another thread while the store goes on being
// written on this one; it sees the store as it was, and a requested stop
// ends it early.
TEST_F(LibraryStoreListingTest, DetachedFetchReadsOnAnotherThreadAndStopsWhenAsked) {
    writeNumberedRecords(20'000);
    const std::shared_ptr<LibraryStore> store =
        LibraryStore::openPersistent(file_, *FileOperations::standard()).store;
    const QList<TranscriptionRecord> expected =
        store->fetchRecords(QStringLiteral("12"), LibraryRecordForm::listing);
    const LibraryStore::DetachedFetch fetch =
        store->detachedFetch(QStringLiteral("12"), LibraryRecordForm::listing);
    // The fetch may be an empty function, as for the in-memory store below, so it is tested before
    // it is called.
    ASSERT_TRUE(fetch);
    // The lambda refers to the local fetch, which outlives the thread's work because get() below
    // waits for it. A default stop token never asks for a stop.
    std::future<QList<TranscriptionRecord>> read =
        std::async(std::launch::async, [&fetch] { return fetch(std::stop_token()); });
    // This insert races with the read on the other thread, so the result may be the listing before
    // it or after it. Both are accepted, but nothing in between.
    store->insertRecord(record(QStringLiteral("12 more"), minute(2000)));
    const QList<TranscriptionRecord> fetched = read.get();
    EXPECT_TRUE(fetched == expected ||
                fetched == store->fetchRecords(QStringLiteral("12"), LibraryRecordForm::listing));

    std::stop_source stop;
    stop.request_stop();
    // The stop is requested before the call, yet the check asks only for fewer records than the
    // full result, not for none, so a fetch may return what it had read before noticing.
    EXPECT_LT(fetch(stop.get_token()).size(), expected.size());
    EXPECT_FALSE(
        LibraryStore::openInMemory()->detachedFetch(QString(), LibraryRecordForm::listing));
}

} // namespace libraryStoreListingTests
} // namespace velmora
