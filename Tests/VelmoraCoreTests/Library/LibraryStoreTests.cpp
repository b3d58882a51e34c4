/*
 * Exercises a LibraryStore on real SQLite files in a temporary folder, fresh for each test of the
 * fixture. The usual path is to open the store, write, let the scope close it, then open the same
 * file again and compare what comes back, order included. Other tests bypass the store: they write
 * tables through SqliteDatabase, damage or copy the files byte by byte, or kill a writing child
 * process, and then check how openPersistent reacts. Scopes matter throughout, because leaving one
 * closes a connection, and SQLite's -wal and -shm files come and go with connections. Random data
 * comes from fixed seeds, so a failure repeats on the next run.
 */
#include "VelmoraCore/Library/LibrarySearchText.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Library/MeetingCaptureRecordTable.h"
#include "VelmoraCore/Library/Records/VelmoraMigrationPlan.h"
#include "VelmoraCore/Library/TranscriptionRecordTable.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"
#include "VelmoraCoreTests/Library/LibraryStoreVersion1Layout.h"
#include "VelmoraCoreTests/Library/LibraryTestRecords.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

namespace velmora {
namespace {
namespace libraryStoreTests {

namespace fs = std::filesystem;

// Environment variable through which the crash test hands the store's path to its child process.
// When it is unset or empty, the child test skips itself.
const char* const writerStoreVariable = "DANTREL_LIBRARY_WRITER_STORE";

using libraryTestRecords::minute;
using libraryTestRecords::record;
using libraryTestRecords::texts;

// Builds a meeting whose searchable text is exactly the argument, assigned after make() so that it
// does not depend on the title. All these meetings share one title, so in searches they differ by
// this text alone.
MeetingCaptureRecord meetingRecord(const QString& searchableText, const QDateTime& createdAt) {
    MeetingCaptureRecord meeting = MeetingCaptureRecord::make(
        QStringLiteral("Meeting"), createdAt, createdAt, std::nullopt, MeetingCaptureStatus::ready,
        std::nullopt, QStringLiteral("microphone"), std::nullopt);
    meeting.searchableText = searchableText;
    return meeting;
}

// Keeps the order of the input, so comparing two results checks the sorting as well as the set of
// meetings found.
QList<QUuid> ids(const QList<MeetingCaptureRecord>& meetings) {
    QList<QUuid> result;
    for (const MeetingCaptureRecord& meeting : meetings) {
        result.append(meeting.id);
    }
    return result;
}

// The meetings a search must find, newest first: every stored meeting whose
// folded searchable text contains the folded query, found by reading them
// all, without the store's search.
QList<QUuid> scannedMeetings(const LibraryStore& store, const QString& query) {
    // An empty query lists all meetings, newest first. removeIf keeps the order of what remains,
    // so the result can be compared directly with a search.
    QList<MeetingCaptureRecord> all = store.fetchMeetings(QString());
    all.removeIf([&](const MeetingCaptureRecord& meeting) {
        return !LibrarySearchText::matches(meeting.searchableText, query);
    });
    return ids(all);
}

// Lists every schema object, not just tables, as type and name, for example "table
// MeetingCaptureRecord" or "trigger MeetingCaptureRecord_afterDelete". Sorting by name makes the
// lists taken before and after an operation comparable.
QStringList tableNames(const SqliteDatabase& database) {
    QSqlQuery query = database.execute(
        QStringLiteral("SELECT type || ' ' || name FROM sqlite_master ORDER BY name"));
    QStringList names;
    while (query.next()) {
        names.append(query.value(0).toString());
    }
    return names;
}

// Reads the raw bytes of a file. A file that cannot be opened yields an empty string, so this does
// not tell a missing file from an empty one; tests that need the difference ask fs::exists.
std::string contents(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// GoogleTest builds a new fixture for each test, so no test sees another's files. The store's
// parent folder "Support" is not created here: tests that write the file without going through
// openPersistent first must create it themselves.
class LibraryStoreTest : public testing::Test {
protected:
    // Must stay declared before file_, whose initializer reads this folder's path. The folder and
    // its contents are removed when the fixture is destroyed.
    QTemporaryDir folder_;
    fs::path file_ = fs::path(folder_.path().toStdString()) / "Support" / "VelmoraHistory.store";

    // Appends to the file name with += rather than adding a path element: "-wal" gives
    // "VelmoraHistory.store-wal", the name SQLite uses for the write-ahead log of that database.
    fs::path companion(const char* suffix) const {
        fs::path path = file_;
        path += suffix;
        return path;
    }
};

// The update changes a flag, an optional text and a link to another record, and the whole record
// is compared after reopening, so a field lost on the way to disk shows up.
TEST_F(LibraryStoreTest, RecordsSurviveCloseAndReopenNewestFirst) {
    TranscriptionRecord edited = record(QStringLiteral("second"), minute(2));
    {
        // The scope ends the first store before the file is opened again, so the second opening
        // reads from disk and not from a connection still in use.
        const LibraryStore::Opening opening =
            LibraryStore::openPersistent(file_, *FileOperations::standard());
        EXPECT_TRUE(opening.records.isEmpty());
        EXPECT_FALSE(opening.store->isInMemory());
        opening.store->insertRecord(record(QStringLiteral("first"), minute(1)));
        opening.store->insertRecord(edited);
        opening.store->insertRecord(record(QStringLiteral("third"), minute(3)));
        edited.isFavorite = true;
        edited.rawText = QStringLiteral("raw");
        edited.derivedFromRecordID = QUuid::createUuid();
        opening.store->updateRecord(edited);
    }
    const LibraryStore::Opening reopened =
        LibraryStore::openPersistent(file_, *FileOperations::standard());
    EXPECT_EQ(texts(reopened.records), (QStringList{"third", "second", "first"}));
    // Index 1 because the edited record's minute(2) lies between minute(1) and minute(3). Updating
    // it must not move it in the list.
    EXPECT_EQ(reopened.records[1], edited);
    EXPECT_EQ(reopened.store->record(edited.id), edited);
    reopened.store->deleteRecords({edited.id});
    EXPECT_EQ(reopened.store->record(edited.id), std::nullopt);
}

TEST_F(LibraryStoreTest, TimedSegmentsAreKeptWithTheirRecordAndGoWithIt) {
    const TranscriptionRecord timed = record(QStringLiteral("Hello there. Fine."), minute(1));
    const TranscriptionRecord plain = record(QStringLiteral("no timing"), minute(2));
    // The middle segment starts at NaN and is the one expected to be dropped on insertion, while
    // its neighbours keep their order.
    const QList<TranscriptionSegment> segments{
        {.start = 0.0, .end = 1.25, .text = QStringLiteral(" Hello there.")},
        {.start = std::numeric_limits<double>::quiet_NaN(), .end = 2.0, .text = "lost"},
        {.start = 1.25, .end = 2.5, .text = QStringLiteral(" Fine.")},
    };
    {
        const LibraryStore::Opening opening =
            LibraryStore::openPersistent(file_, *FileOperations::standard());
        opening.store->insertRecord(timed, segments);
        opening.store->insertRecord(plain);
    }
    const LibraryStore::Opening reopened =
        LibraryStore::openPersistent(file_, *FileOperations::standard());
    // A time that is no number has no place on a timeline; the rest stays
    // in order.
    const QHash<QUuid, QList<TranscriptionSegment>> stored =
        reopened.store->segments({timed.id, plain.id});
    // The record without segments has no entry at all in the result, not an entry with an empty
    // list, so the expected hash holds one key.
    EXPECT_EQ(stored,
              (QHash<QUuid, QList<TranscriptionSegment>>{{timed.id, {segments[0], segments[2]}}}));
    reopened.store->deleteRecords({timed.id});
    EXPECT_TRUE(reopened.store->segments({timed.id}).isEmpty());
    // Counts the rows directly in the table through a second, read-only connection. Asking the
    // store for the deleted record's segments would not reveal rows left behind under some other
    // key.
    QSqlQuery left = SqliteDatabase::openFileReadOnly(QString::fromStdString(file_.string()))
                         .execute(QStringLiteral("SELECT count(*) FROM %1")
                                      .arg(VelmoraMigrationPlan::transcriptionSegmentTable));
    ASSERT_TRUE(left.next());
    EXPECT_EQ(left.value(0).toInt(), 0);
}

// A library large enough to be read in several parts at once, with dates
// out of insertion order, ties and gaps in the row keys, lists and searches
// exactly as the date index orders it.
TEST_F(LibraryStoreTest, LargeLibraryListsInTheDateIndexOrder) {
    {
        const LibraryStore::Opening opening =
            LibraryStore::openPersistent(file_, *FileOperations::standard());
        // A second connection to the file whose tables the store has just created. Rows are
        // inserted through the record table directly, past the store, and are read by the store
        // opened later.
        SqliteDatabase database = SqliteDatabase::openFile(QString::fromStdString(file_.string()));
        QRandomGenerator generator(5);
        // One transaction for all inserts and the deletion, so SQLite commits once instead of
        // 30,000 times.
        database.inTransaction([&] {
            for (int number = 0; number < 30'000; ++number) {
                // bounded(5000) yields 0 to 4999, so 30,000 records share at most 5,000 dates,
                // about six to a date. That guarantees ties, and the dates do not follow the
                // insertion order.
                TranscriptionRecord item =
                    record(QString::number(number), minute(int(generator.bounded(5000))));
                TranscriptionRecordTable::insert(database, item);
            }
            // Leaves both scattered gaps and one wide one. With keys 1 to 30,000, 4,285 are
            // multiples of 7 and another 2,572 fall in the range 9000 to 12000, so 23,143 rows
            // remain.
            database.execute(
                QStringLiteral("DELETE FROM %1 WHERE rowKey % 7 = 0 OR rowKey "
                               "BETWEEN 9000 AND 12000")
                    .arg(QLatin1String(VelmoraMigrationPlan::transcriptionRecordTable)));
        });
    }
    const SqliteDatabase check =
        SqliteDatabase::openFileReadOnly(QString::fromStdString(file_.string()));
    // The expected order comes from a plain SQL sort. Within one date the higher row key, which is
    // the later insertion, comes first; without that second key the order of ties would be
    // undefined.
    QSqlQuery ordered =
        check.execute(QStringLiteral("SELECT text FROM %1 ORDER BY createdAt DESC, rowKey DESC")
                          .arg(QLatin1String(VelmoraMigrationPlan::transcriptionRecordTable)));
    QStringList expected;
    while (ordered.next()) {
        expected.append(ordered.value(0).toString());
    }
    // Makes sure the library is still large after the deletion, so that the comparison below
    // covers the case the test is about.
    ASSERT_GT(expected.size(), 20'000);

    const LibraryStore::Opening reopened =
        LibraryStore::openPersistent(file_, *FileOperations::standard());
    EXPECT_EQ(texts(reopened.records), expected);
    EXPECT_EQ(texts(reopened.store->fetchRecords(QString())), expected);
    // Without and with the trigram index.
    for (const QString& query : {QStringLiteral("12"), QStringLiteral("345")}) {
        // The texts are plain digits, which have neither case nor accents, so QString::contains
        // gives the same answer as a folded search. Two characters are too short for a trigram;
        // three are just enough.
        QStringList matching = expected;
        matching.removeIf([&](const QString& text) { return !text.contains(query); });
        EXPECT_EQ(texts(reopened.store->fetchRecords(query)), matching) << query.toStdString();
    }
}

TEST_F(LibraryStoreTest, SearchIgnoresCaseAndAccentsAndTreatsWildcardsLiterally) {
    const LibraryStore::Opening opening =
        LibraryStore::openPersistent(file_, *FileOperations::standard());
    const std::shared_ptr<LibraryStore> store = opening.store;
    store->insertRecord(record(QStringLiteral("Meet at the Café"), minute(1)));
    store->insertRecord(record(QStringLiteral("CAFETERIA closes"), minute(2)));
    store->insertRecord(record(QStringLiteral("we grew 50% this year"), minute(3)));
    store->insertRecord(record(QStringLiteral("we grew 5000 this year"), minute(4)));
    store->insertRecord(record(QStringLiteral("a_b and axb"), minute(5)));
    // Both texts fold to something containing "cafe". CAFETERIA comes first because it is the
    // newer of the two, at minute(2) against minute(1).
    EXPECT_EQ(texts(store->fetchRecords(QStringLiteral("cafe"))),
              (QStringList{"CAFETERIA closes", "Meet at the Café"}));
    // Taken as a LIKE wildcard, the percent sign would also let "we grew 5000 this year" match.
    EXPECT_EQ(texts(store->fetchRecords(QStringLiteral("50%"))),
              QStringList{"we grew 50% this year"});
    // As a wildcard, the underscore would stand for any character, and "a_" would also match the
    // "at" in "Meet at the Café".
    EXPECT_EQ(texts(store->fetchRecords(QStringLiteral("a_"))), QStringList{"a_b and axb"});
    // A quote in the query must stay part of the searched text. The listing that follows still
    // finds five records, so the table was not dropped.
    EXPECT_EQ(texts(store->fetchRecords(QStringLiteral("'; DROP TABLE TranscriptionRecord; --"))),
              QStringList());
    EXPECT_EQ(store->fetchRecords(QString()).size(), 5);

    // An edit has to replace the searchable form of the text as well: the old word must stop
    // matching and the new one must start to.
    TranscriptionRecord changed = store->fetchRecords(QStringLiteral("axb")).first();
    changed.text = QStringLiteral("nothing left");
    store->updateRecord(changed);
    EXPECT_TRUE(store->fetchRecords(QStringLiteral("axb")).isEmpty());
    EXPECT_EQ(store->fetchRecords(QStringLiteral("LEFT")).size(), 1);
}

TEST_F(LibraryStoreTest, MeetingsPersistWithTheirListsAndSearchableText) {
    MeetingCaptureRecord meeting =
        MeetingCaptureRecord::make(QStringLiteral("Quarterly Réview"), minute(1), minute(1),
                                   std::nullopt, MeetingCaptureStatus::recording, std::nullopt,
                                   QStringLiteral("importedFile"), std::nullopt);
    meeting.setTopics({MeetingTopic::make(QUuid::createUuid(), QStringLiteral("Hiring"))});
    // An empty array that is not null, so the round trip also covers a field holding zero bytes.
    meeting.participantsStorage = QByteArray("");
    {
        const LibraryStore::Opening opening =
            LibraryStore::openPersistent(file_, *FileOperations::standard());
        opening.store->insertMeeting(meeting);
        opening.store->insertMeeting(MeetingCaptureRecord::make(
            QStringLiteral("Later"), minute(2), std::nullopt, std::nullopt,
            MeetingCaptureStatus::draft, std::nullopt, QString(), std::nullopt));
        // The row was inserted before this call, so the rebuilt text reaches the file through
        // updateMeetings alone. The searches after reopening depend on it.
        meeting.rebuildSearchableText();
        meeting.setStatus(MeetingCaptureStatus::ready);
        opening.store->updateMeetings({meeting});
    }
    const LibraryStore::Opening reopened =
        LibraryStore::openPersistent(file_, *FileOperations::standard());
    const QList<MeetingCaptureRecord> all = reopened.store->fetchMeetings(QString());
    // An assertion rather than an expectation, because the next lines index into the list.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].title, QStringLiteral("Later"));
    EXPECT_EQ(all[1], meeting);
    // The query runs from the end of the title into the topic's title, so it matches when the
    // rebuilt text holds both next to each other. It also needs the accent in "Réview" folded
    // away.
    EXPECT_EQ(reopened.store->fetchMeetings(QStringLiteral("review hiring")).size(), 1);
    EXPECT_EQ(reopened.store->fetchMeetings(QStringLiteral("hiring")).size(), 1);
    EXPECT_EQ(reopened.store->meeting(meeting.id), meeting);
    reopened.store->deleteMeeting(meeting.id);
    EXPECT_EQ(reopened.store->meeting(meeting.id), std::nullopt);
}

// Texts made of pieces that fold into each other (case, accents written
// precomposed and combined, "ß" and "ss", the "ﬁ" ligature and "fi"),
// characters outside the Basic Multilingual Plane, LIKE wildcards and
// quotes; queries of one piece up to several, the short ones below the
// length the trigram index serves. Before and after meetings are edited,
// deleted and added, the search finds exactly what a scan finds.
TEST_F(LibraryStoreTest, MeetingSearchFindsExactlyWhatAScanOfEveryMeetingFinds) {
    const QStringList pieces{"a", "A", "á", "Á", "e", "É", "e\u0301", "s", "S", "ß",
                             "ﬁ", "f", "i", " ", "%", "_", "\"",      "'", "😀", "-"};
    QRandomGenerator generator(11);
    // Draws 0 to maximumPieces pieces, since bounded() excludes its upper limit. The text can
    // therefore be empty, which is a case of its own for a stored meeting.
    const auto randomText = [&](int maximumPieces) {
        QString text;
        const int count = int(generator.bounded(maximumPieces + 1));
        for (int piece = 0; piece < count; ++piece) {
            text += pieces[int(generator.bounded(int(pieces.size())))];
        }
        return text;
    };
    // In total 147 queries: the 20 pieces alone, 120 random ones of one to five pieces, and 7
    // chosen by hand. The last contains letters that no piece supplies, so it can match no
    // meeting.
    QStringList queries = pieces;
    for (int number = 0; number < 120; ++number) {
        queries.append(pieces[int(generator.bounded(int(pieces.size())))] + randomText(4));
    }
    queries += {"ss", "fi", "ÉE", "a_", "%a", "\"a\"", "'; DROP TABLE MeetingCaptureRecord; --"};

    const std::shared_ptr<LibraryStore> store =
        LibraryStore::openPersistent(file_, *FileOperations::standard()).store;
    QList<MeetingCaptureRecord> stored;
    for (int number = 0; number < 300; ++number) {
        // 300 meetings over 200 possible minutes are bound to share dates, so the search must also
        // break ties in the same order as the full listing.
        stored.append(meetingRecord(randomText(30), minute(int(generator.bounded(200)))));
        store->insertMeeting(stored.last());
    }
    // Compares each search with the scan, then checks how many queries found something. Without
    // those bounds, a search and a scan that both returned nothing, or both returned everything,
    // would agree and prove little.
    const auto expectSameAsScan = [&](const char* stage) {
        int found = 0;
        for (const QString& query : queries) {
            const QList<QUuid> searched = ids(store->fetchMeetings(query));
            EXPECT_EQ(searched, scannedMeetings(*store, query))
                << stage << ": " << query.toStdString();
            found += searched.isEmpty() ? 0 : 1;
        }
        // Most queries find something, and some find nothing.
        EXPECT_GT(found, queries.size() / 2) << stage;
        EXPECT_LT(found, queries.size()) << stage;
    };
    expectSameAsScan("as inserted");

    QList<MeetingCaptureRecord> edited;
    // Changes 100 meetings, at indexes 0, 3, 6 and so on. Only the searchable text differs, so the
    // dates and the order stay as they were.
    for (qsizetype index = 0; index < stored.size(); index += 3) {
        stored[index].searchableText = randomText(30);
        edited.append(stored[index]);
    }
    store->updateMeetings(edited);
    // Deletes 60 meetings, at indexes 1, 6, 11 and so on. Some, such as 6 and 21, were edited just
    // before, so the search must forget their new text and not only the one first inserted.
    for (qsizetype index = 1; index < stored.size(); index += 5) {
        store->deleteMeeting(stored[index].id);
    }
    for (int number = 0; number < 50; ++number) {
        store->insertMeeting(meetingRecord(randomText(30), minute(int(generator.bounded(200)))));
    }
    expectSameAsScan("after edits");
}

// A library written by the first layout opens, gains the meeting search
// index built from the meetings it holds, and keeps every record; opened
// again, it is used as it is.
TEST_F(LibraryStoreTest, LibraryOfTheFirstLayoutMigratesOnceAndKeepsEveryRecord) {
    // Both lists are written newest first, the order in which the store returns them, so they can
    // be compared without sorting.
    const QList<TranscriptionRecord> records{record(QStringLiteral("Café notes"), minute(2)),
                                             record(QStringLiteral("first"), minute(1))};
    QList<MeetingCaptureRecord> meetings{
        meetingRecord(QStringLiteral("Quarterly Réview Zoë"), minute(3)),
        meetingRecord(QStringLiteral("Hiring plan, Budget"), minute(2)),
        meetingRecord(QString(), minute(1))};
    meetings[1].setTopics({MeetingTopic::make(QUuid::createUuid(), QStringLiteral("Budget"))});
    // The file is created here directly, and SQLite does not create missing folders.
    fs::create_directories(file_.parent_path());
    {
        // Fills the old layout through the record tables, without LibraryStore, which would
        // upgrade the file on opening. The scope closes this connection before the upgrade starts.
        SqliteDatabase database = SqliteDatabase::openFile(QString::fromStdString(file_.string()));
        test::createLibraryStoreVersion1(database);
        database.inTransaction([&] {
            for (const TranscriptionRecord& item : records) {
                TranscriptionRecordTable::insert(database, item);
            }
            for (const MeetingCaptureRecord& meeting : meetings) {
                MeetingCaptureRecordTable::insert(database, meeting);
            }
        });
    }
    {
        const LibraryStore::Opening opening =
            LibraryStore::openPersistent(file_, *FileOperations::standard());
        EXPECT_EQ(opening.records, records);
        EXPECT_EQ(opening.store->fetchMeetings(QString()), meetings);
        // These meetings were stored before the index existed, so finding them shows that the
        // upgrade filled it from the rows already there.
        EXPECT_EQ(ids(opening.store->fetchMeetings(QStringLiteral("REVIEW zoe"))),
                  QList<QUuid>{meetings[0].id});
        EXPECT_EQ(ids(opening.store->fetchMeetings(QStringLiteral("plan"))),
                  QList<QUuid>{meetings[1].id});
        EXPECT_EQ(texts(opening.store->fetchRecords(QStringLiteral("cafe"))),
                  QStringList{"Café notes"});
        // This meeting had no searchable text during the upgrade. Finding it by "upgrade" after
        // the next opening shows that later edits reach the index and that the index is kept.
        meetings[2].searchableText = QStringLiteral("added after the upgrade");
        opening.store->updateMeetings({meetings[2]});
    }
    const SqliteDatabase check =
        SqliteDatabase::openFileReadOnly(QString::fromStdString(file_.string()));
    EXPECT_EQ(check.userVersion(), VelmoraMigrationPlan::currentStoreVersion);
    // tableNames puts the object type before the name, hence the "table " prefix.
    EXPECT_TRUE(tableNames(check).contains(
        QStringLiteral("table ") + QLatin1String(VelmoraMigrationPlan::meetingSearchIndex)));

    // The file now has the current version. This opening must return the same records and leave
    // the search working for both the migrated and the edited meeting.
    const LibraryStore::Opening reopened =
        LibraryStore::openPersistent(file_, *FileOperations::standard());
    EXPECT_EQ(reopened.records, records);
    EXPECT_EQ(reopened.store->fetchMeetings(QString()), meetings);
    EXPECT_EQ(ids(reopened.store->fetchMeetings(QStringLiteral("upgrade"))),
              QList<QUuid>{meetings[2].id});
    EXPECT_EQ(ids(reopened.store->fetchMeetings(QStringLiteral("budget"))),
              QList<QUuid>{meetings[1].id});
    // The upgraded store keeps segments beside the old records.
    const TranscriptionRecord timed = record(QStringLiteral("after"), minute(4));
    const QList<TranscriptionSegment> segments{{.start = 0.0, .end = 1.0, .text = "after"}};
    reopened.store->insertRecord(timed, segments);
    EXPECT_EQ(reopened.store->segments({timed.id, records[0].id}).value(timed.id), segments);
}

// The index cannot be added (here a trigger of its name is in the way):
// the upgrade is undone as a whole, and the file keeps the first layout
// with every record, as a program of that layout left it.
TEST_F(LibraryStoreTest, AFailedUpgradeLeavesTheFirstLayoutAsItWas) {
    const MeetingCaptureRecord meeting = meetingRecord(QStringLiteral("Retro"), minute(1));
    const TranscriptionRecord transcript = record(QStringLiteral("kept"), minute(1));
    fs::create_directories(file_.parent_path());
    const QString path = QString::fromStdString(file_.string());
    QStringList objectsBefore;
    {
        SqliteDatabase database = SqliteDatabase::openFile(path);
        test::createLibraryStoreVersion1(database);
        // The trigger does nothing when it fires; its name alone makes the upgrade fail when it
        // creates its own trigger.
        database.execute(QStringLiteral("CREATE TRIGGER MeetingCaptureRecord_afterDelete AFTER "
                                        "DELETE ON MeetingCaptureRecord BEGIN SELECT 1; END"));
        MeetingCaptureRecordTable::insert(database, meeting);
        TranscriptionRecordTable::insert(database, transcript);
        // Taken after the blocking trigger was created, so the later comparison expects that
        // trigger to be there still.
        objectsBefore = tableNames(database);
    }

    EXPECT_THROW(LibraryStore::openPersistent(file_, *FileOperations::standard()), PlatformError);
    {
        // Looks at the file without LibraryStore, since opening it that way would attempt the
        // upgrade again. The version, the schema objects and the rows must all be those from
        // before the attempt.
        SqliteDatabase database = SqliteDatabase::openFile(path);
        EXPECT_EQ(database.userVersion(), 1);
        EXPECT_EQ(tableNames(database), objectsBefore);
        EXPECT_EQ(MeetingCaptureRecordTable::fetch(database, QString()),
                  QList<MeetingCaptureRecord>{meeting});
        EXPECT_EQ(TranscriptionRecordTable::fetch(database, QString(), {}),
                  QList<TranscriptionRecord>{transcript});
        // With the obstacle gone, the same file must upgrade normally, which shows that the failed
        // attempt left nothing in the way.
        database.execute(QStringLiteral("DROP TRIGGER MeetingCaptureRecord_afterDelete"));
    }

    const LibraryStore::Opening upgraded =
        LibraryStore::openPersistent(file_, *FileOperations::standard());
    EXPECT_EQ(upgraded.records, QList<TranscriptionRecord>{transcript});
    EXPECT_EQ(upgraded.store->fetchMeetings(QStringLiteral("RETRO")),
              QList<MeetingCaptureRecord>{meeting});
}

TEST_F(LibraryStoreTest, RandomBytesFailTheCheckAndStayUntouched) {
    fs::create_directories(file_.parent_path());
    QByteArray noise(8192, '\0');
    QRandomGenerator generator(7);
    for (char& byte : noise) {
        byte = char(generator.bounded(256));
    }
    // The streams in these two statements are temporaries, so each file is flushed and closed
    // before the store opens it.
    std::ofstream(file_, std::ios::binary).write(noise.constData(), noise.size());
    std::ofstream(companion("-wal"), std::ios::binary) << "not a log";

    // Refusing the file is not enough: the bytes of the database and of its log must be the same
    // afterwards, and no shared-memory file may be left beside them.
    EXPECT_THROW(LibraryStore::openPersistent(file_, *FileOperations::standard()), PlatformError);
    EXPECT_EQ(contents(file_), noise.toStdString());
    EXPECT_EQ(contents(companion("-wal")), "not a log");
    EXPECT_FALSE(fs::exists(companion("-shm")));
}

// Byte 20 of the header is the space kept free at the end of every page:
// changed, the cells of full pages run past their end. Reading the rows
// without checking each page's layout does not notice.
TEST_F(LibraryStoreTest, DamagedPagesFailTheCheckAndStayUntouched) {
    {
        const LibraryStore::Opening opening =
            LibraryStore::openPersistent(file_, *FileOperations::standard());
        // Each text is 240 characters plus its number, so 200 records spread over many pages and
        // fill them, which the damage below relies on.
        for (int number = 0; number < 200; ++number) {
            opening.store->insertRecord(record(
                QStringLiteral("words ").repeated(40) + QString::number(number), minute(number)));
        }
    }
    // Closing the last connection copied the log into the file and removed both companions. The
    // bytes read next are therefore the whole database, and no log could replace the damaged page
    // on opening.
    ASSERT_FALSE(fs::exists(companion("-wal")));
    ASSERT_FALSE(fs::exists(companion("-shm")));
    std::string damaged = contents(file_);
    // Raises the reserved space by 16 bytes, so SQLite takes every page to have 16 usable bytes
    // fewer than its cells were laid out for.
    damaged[20] = char(damaged[20] + 16);
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << damaged;

    // Catches the exception instead of using EXPECT_THROW, so that its content can be checked.
    // Code 11 is SQLITE_CORRUPT, which tells this failure from a file that merely could not be
    // opened.
    try {
        LibraryStore::openPersistent(file_, *FileOperations::standard());
        FAIL() << "a store with damaged pages passed the check";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.code(), 11);
        EXPECT_EQ(error.description(), QStringLiteral("database disk image is malformed"));
    }
    EXPECT_EQ(contents(file_), damaged);
    EXPECT_FALSE(fs::exists(companion("-wal")));
    EXPECT_FALSE(fs::exists(companion("-shm")));
}

TEST_F(LibraryStoreTest, SwitchedToMemoryTheStoreLeavesItsFilesAndStartsEmpty) {
    const LibraryStore::Opening opening =
        LibraryStore::openPersistent(file_, *FileOperations::standard());
    opening.store->insertRecord(record(QStringLiteral("saved"), minute(1)));
    // Both files are captured while the store is open, when the inserted record may still exist
    // only in the log. The two together make up the saved state.
    const std::string savedFile = contents(file_);
    const std::string savedLog = contents(companion("-wal"));

    opening.store->switchToMemory();
    EXPECT_TRUE(opening.store->isInMemory());
    EXPECT_TRUE(opening.store->fetchRecords(QString()).isEmpty());
    opening.store->insertRecord(record(QStringLiteral("in memory"), minute(2)));
    EXPECT_EQ(texts(opening.store->fetchRecords(QString())), QStringList{"in memory"});
    // The saved file's connection closed without copying its log into it.
    EXPECT_EQ(contents(file_), savedFile);
    // The log has to survive the switch. If it were deleted without being copied into the file,
    // the record it holds would be lost.
    EXPECT_EQ(contents(companion("-wal")), savedLog);
    // Opening the file again finds the saved record but not the one inserted after the switch,
    // which went to memory alone.
    EXPECT_EQ(texts(LibraryStore::openPersistent(file_, *FileOperations::standard()).records),
              QStringList{"saved"});
}

TEST_F(LibraryStoreTest, ForeignOrNewerDatabaseFailsTheCheckWithoutCompanionsLeftBehind) {
    fs::create_directories(file_.parent_path());
    {
        SqliteDatabase database = SqliteDatabase::openFile(QString::fromStdString(file_.string()));
        database.execute(QStringLiteral("CREATE TABLE notes (text TEXT)"));
        // Moves anything still in a write-ahead log into the main file and empties the log, so the
        // bytes captured next include the foreign table.
        database.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    const std::string before = contents(file_);
    try {
        LibraryStore::openPersistent(file_, *FileOperations::standard());
        FAIL() << "a foreign database passed the check";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.description(),
                  QStringLiteral("The saved Library holds tables of another program"));
    }
    EXPECT_EQ(contents(file_), before);
    EXPECT_FALSE(fs::exists(companion("-wal")));
    EXPECT_FALSE(fs::exists(companion("-shm")));

    {
        // With the foreign table dropped, the version number 9 is what is left for the store to
        // refuse.
        SqliteDatabase database = SqliteDatabase::openFile(QString::fromStdString(file_.string()));
        database.execute(QStringLiteral("DROP TABLE notes"));
        database.setUserVersion(9);
    }
    EXPECT_THROW(LibraryStore::openPersistent(file_, *FileOperations::standard()), PlatformError);
}

TEST_F(LibraryStoreTest, WriteAheadLogWithoutSharedMemoryFileStillOpensWithItsRecords) {
    const fs::path copy = fs::path(folder_.path().toStdString()) / "Copy" / "VelmoraHistory.store";
    {
        // The copies are made inside this scope on purpose. Closing the store would fold the log
        // into the main file, and the case under test would be gone.
        const LibraryStore::Opening opening =
            LibraryStore::openPersistent(file_, *FileOperations::standard());
        opening.store->insertRecord(record(QStringLiteral("only in the log"), minute(1)));
        // Copy the files while the store is open, as a crash would leave them.
        fs::create_directories(copy.parent_path());
        fs::copy_file(file_, copy);
        fs::path copiedLog = copy;
        copiedLog += "-wal";
        // The -shm file is deliberately not copied. It is only an index into the log, which SQLite
        // rebuilds from the log when the database is next opened.
        fs::copy_file(companion("-wal"), copiedLog);
    }
    const LibraryStore::Opening reopened =
        LibraryStore::openPersistent(copy, *FileOperations::standard());
    EXPECT_EQ(texts(reopened.records), QStringList{"only in the log"});
}

// Not a test of its own: the child process of the test below, which writes
// records until it is killed, reporting each commit on its output.
TEST(LibraryStoreCrashTest, WriterChild) {
    // In a normal run of the whole suite the variable is not set, so the test skips instead of
    // entering its endless loop.
    const QByteArray path = qgetenv(writerStoreVariable);
    if (path.isEmpty()) {
        GTEST_SKIP() << "runs only as the writer of KilledWriterLosesAtMostTheRecordBeingWritten";
    }
    const LibraryStore::Opening opening =
        LibraryStore::openPersistent(path.toStdString(), *FileOperations::standard());
    // Has no end of its own; the parent stops it with a signal. Number and minute rise together,
    // so the newest record has the highest number.
    for (int number = 0;; ++number) {
        opening.store->insertRecord(
            record(QStringLiteral("record %1 ").arg(number).repeated(20), minute(number)));
        // Printed after insertRecord has returned, so a reported number stands for a finished
        // insertion. The flush is needed because output to a pipe is buffered, and the parent
        // would otherwise see the lines late or lose them at the kill.
        std::printf("committed %d\n", number);
        std::fflush(stdout);
    }
}

TEST_F(LibraryStoreTest, KilledWriterLosesAtMostTheRecordBeingWritten) {
    fs::create_directories(file_.parent_path());
    QProcess writer;
    // Starts from the parent's environment because setProcessEnvironment replaces the whole set;
    // the child still needs entries such as library paths.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(writerStoreVariable), QString::fromStdString(file_.string()));
    writer.setProcessEnvironment(environment);
    // Runs this same test executable again, with a filter that selects the writer alone.
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=LibraryStoreCrashTest.WriterChild")});
    ASSERT_TRUE(writer.waitForStarted());

    // Numbers start at 0, so -1 means that nothing has been reported yet.
    int lastCommitted = -1;
    // Holds output until its line is complete. A read may stop in the middle of one, and
    // "committed 12" cut after the 1 would otherwise count as record 1.
    QByteArray pending;
    while (lastCommitted < 150 && writer.state() == QProcess::Running) {
        writer.waitForReadyRead(10'000);
        pending += writer.readAllStandardOutput();
        qsizetype lineEnd = 0;
        while ((lineEnd = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(lineEnd);
            pending.remove(0, lineEnd + 1);
            // GoogleTest prints its own lines to the same output, and they are passed over. The
            // prefix is ten characters long, so "committed 42" gives 42.
            if (line.startsWith("committed ")) {
                lastCommitted = line.mid(10).toInt();
            }
        }
    }
    // Also fails when the child ended early, and then shows what it wrote to its error output.
    ASSERT_GE(lastCommitted, 150) << writer.readAllStandardError().toStdString();
    ::kill(pid_t(writer.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the child closes nothing. Waiting for its end makes sure it no
    // longer writes to or locks the file when the store is opened below.
    ASSERT_TRUE(writer.waitForFinished());
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);

    const LibraryStore::Opening reopened =
        LibraryStore::openPersistent(file_, *FileOperations::standard());
    const QList<TranscriptionRecord>& records = reopened.records;
    // With numbers from 0, a last report of 150 means at least 151 records. There may be more,
    // because the child went on committing until the signal arrived.
    ASSERT_GE(records.size(), lastCommitted + 1);
    // Newest first and without gaps: every reported commit is there, intact.
    for (qsizetype index = 0; index < records.size(); ++index) {
        // Turns a position in the newest-first list into the writer's number: with 160 records,
        // index 0 is number 159 and index 159 is number 0. A missing record would shift the
        // numbers and fail the comparison.
        const qsizetype number = records.size() - 1 - index;
        EXPECT_EQ(records[index].text, QStringLiteral("record %1 ").arg(number).repeated(20));
    }
    // The recovered store must also accept writes and find them by search, not just list what it
    // already held.
    reopened.store->insertRecord(record(QStringLiteral("after the crash"), minute(100'000)));
    EXPECT_EQ(reopened.store->fetchRecords(QStringLiteral("after the crash")).size(), 1);
}

} // namespace libraryStoreTests
} // namespace
} // namespace velmora
