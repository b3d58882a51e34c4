#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "VelmoraCore/Library/LibraryRecordForm.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Library/TranscriptionRecordList.h"
#include "VelmoraCore/Library/TranscriptionRecordTable.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora {
namespace transcriptionHistoryManagerListingTests {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using dantrel::test::ManualClock;
using dantrel::test::runEventLoopUntil;

QDateTime minute(int number) {
    return QDateTime(QDate(2024, 4, 1), QTime(9, 0), QTimeZone::utc()).addSecs(60 * number);
}

TranscriptionRecord record(const QString& text, int createdMinute) {
    return TranscriptionRecord::make(
        text, std::nullopt, QStringLiteral("en"), 30.0, QStringLiteral("Local (whisper.cpp)"),
        QStringLiteral("ggml-base"), std::nullopt, TranscriptQualityState::good, std::nullopt,
        std::nullopt, std::nullopt, false, minute(createdMinute));
}

// Record number's text: its number, two letters that about a third of the
// records share ("ab", "cd"), and, for every fifth, a long tail that the
// list abbreviates.
QString textOf(int number) {
    QString text = QStringLiteral("note %1").arg(number);
    if (number % 3 == 0) {
        text += QStringLiteral(" ab");
    }
    if (number % 3 == 1) {
        text += QStringLiteral(" cd");
    }
    if (number % 5 == 0) {
        text += QStringLiteral(" and so on").repeated(60);
    }
    return text;
}

QStringList texts(const QList<TranscriptionRecord>& records) {
    QStringList result;
    for (const TranscriptionRecord& item : records) {
        result.append(item.text);
    }
    return result;
}

// A saved library of several thousand records, more than a fetch lists at
// once, opened by a manager as the application does.
class TranscriptionHistoryManagerListingTest : public testing::Test {
protected:
    static constexpr int recordCount = 4000;

    void SetUp() override {
        LibraryStore::openPersistent(file(), *FileOperations::standard());
        SqliteDatabase database = SqliteDatabase::openFile(QString::fromStdString(file().string()));
        QRandomGenerator generator(3);
        database.inTransaction([&] {
            for (int number = 0; number < recordCount; ++number) {
                TranscriptionRecordTable::insert(
                    database, record(textOf(number), int(generator.bounded(2000))));
            }
        });
        TranscriptionHistoryManager::Dependencies dependencies{.clock = clock_};
        dependencies.fileOperations = FileOperations::standard();
        dependencies.dataLocations = locations_;
        dependencies.learnCorrection = [](const QString&, const QString&) {
        };
        manager_ = std::make_unique<TranscriptionHistoryManager>(std::move(dependencies));
        QObject::connect(manager_.get(), &TranscriptionHistoryManager::recordsChanged,
                         [this] { published_.append(texts(manager_->records())); });
    }

    fs::path file() const { return locations_.historyStoreURL; }
    // The whole list of query as one fetch of the listing form reads it.
    QList<TranscriptionRecord> wholeList(const QString& query) const {
        return manager_->libraryStore()->fetchRecords(query, LibraryRecordForm::listing);
    }
    void search(const QString& query) {
        manager_->setSearchQuery(query);
        clock_.advance(300ms);
    }
    bool waitForCompleteList() {
        return runEventLoopUntil([this] { return manager_->isListComplete(); });
    }

    QTemporaryDir folder_;
    VelmoraDataLocations locations_ = VelmoraDataLocations::make(
        fs::path(folder_.path().toStdString()), FileOperations::standard());
    ManualClock clock_;
    std::unique_ptr<TranscriptionHistoryManager> manager_;
    QList<QStringList> published_;
};

TEST_F(TranscriptionHistoryManagerListingTest, SearchListsTheNewestMatchesAtOnceAndTheRestBehind) {
    ASSERT_TRUE(manager_->isListComplete());
    EXPECT_EQ(manager_->records(), wholeList(QString()));
    EXPECT_EQ(manager_->records().size(), recordCount);

    for (const QString& query : {QStringLiteral("ab"), QStringLiteral("note 1"), QString()}) {
        published_.clear();
        search(query);
        const QList<TranscriptionRecord> whole = wholeList(query);
        ASSERT_GT(whole.size(), 1000) << query.toStdString();
        // The first records: the start of the whole list, before it is read.
        ASSERT_FALSE(manager_->isListComplete()) << query.toStdString();
        ASSERT_FALSE(manager_->records().isEmpty());
        EXPECT_EQ(manager_->records(), whole.first(manager_->records().size()));
        EXPECT_EQ(manager_->totalRecordings(), manager_->records().size());

        ASSERT_TRUE(waitForCompleteList()) << query.toStdString();
        EXPECT_EQ(manager_->records(), whole) << query.toStdString();
        EXPECT_EQ(published_.size(), 2) << query.toStdString();
    }
}

// The list holds every record of the library, or of a search, whatever its
// size: its count and statistics are the sums over every stored match,
// also after records were added, changed and deleted.
TEST_F(TranscriptionHistoryManagerListingTest, CountsAndStatisticsCoverEveryMatch) {
    const auto expectTotalsOf = [this](const QString& query) {
        const QList<TranscriptionRecord> whole = wholeList(query);
        qint64 words = 0;
        double duration = 0.0;
        for (const TranscriptionRecord& item : whole) {
            words += item.wordCount;
            duration += item.duration;
        }
        EXPECT_EQ(manager_->totalRecordings(), whole.size()) << query.toStdString();
        EXPECT_EQ(manager_->totalWords(), words) << query.toStdString();
        EXPECT_DOUBLE_EQ(manager_->totalDuration(), duration) << query.toStdString();
        EXPECT_EQ(manager_->records(), whole) << query.toStdString();
    };
    expectTotalsOf(QString());
    manager_->addRecord(QStringLiteral("one two three ab"), std::nullopt, std::nullopt, 12.5,
                        QStringLiteral("Local (whisper.cpp)"), std::nullopt, std::nullopt,
                        TranscriptQualityState::good, std::nullopt, std::nullopt, std::nullopt,
                        false, minute(5000));
    manager_->deleteRecord(manager_->records()[1]);
    manager_->updateRecord(manager_->records()[recordCount - 1], QStringLiteral("short now ab"));
    expectTotalsOf(QString());
    for (const QString& query : {QStringLiteral("ab"), QStringLiteral("so on")}) {
        search(query);
        ASSERT_TRUE(waitForCompleteList()) << query.toStdString();
        expectTotalsOf(query);
    }
}

// While typing, each query supersedes the one before: the list never shows
// an older query's matches after a newer one was fetched, and a reading
// still under way when the manager goes is stopped.
TEST_F(TranscriptionHistoryManagerListingTest, NewerQuerySupersedesOneStillBeingRead) {
    search(QStringLiteral("ab"));
    ASSERT_FALSE(manager_->isListComplete());
    // Long enough for the first query's rest to be read and its delivery
    // queued, as when the window is busy.
    QThread::msleep(300);
    published_.clear();
    search(QStringLiteral("cd"));
    ASSERT_TRUE(waitForCompleteList());
    // Time for a late delivery of the first query, which must not come.
    runEventLoopUntil([] { return false; }, 300ms);
    const QStringList whole = texts(wholeList(QStringLiteral("cd")));
    EXPECT_EQ(texts(manager_->records()), whole);
    ASSERT_EQ(published_.size(), 2);
    EXPECT_EQ(published_.first(), whole.first(published_.first().size()));

    search(QStringLiteral("ab"));
    ASSERT_FALSE(manager_->isListComplete());
    manager_.reset();
}

// Changes made while the rest is read are in the list when it arrives: the
// reading started before them is read again.
TEST_F(TranscriptionHistoryManagerListingTest, ChangesWhileTheRestIsReadAreKept) {
    search(QStringLiteral("ab"));
    ASSERT_FALSE(manager_->isListComplete());
    const TranscriptionRecord oldest =
        manager_
            ->addRecord(QStringLiteral("the oldest ab"), std::nullopt, std::nullopt, 1.0,
                        QStringLiteral("Local (whisper.cpp)"), std::nullopt, std::nullopt,
                        TranscriptQualityState::good, std::nullopt, std::nullopt, std::nullopt,
                        false, minute(-10))
            .value();
    const TranscriptionRecord firstListed = manager_->records().first();
    manager_->toggleFavorite(firstListed);
    ASSERT_TRUE(waitForCompleteList());
    EXPECT_EQ(manager_->records(), wholeList(QStringLiteral("ab")));
    EXPECT_EQ(manager_->records().last().id, oldest.id);
    EXPECT_TRUE(manager_->records().first().isFavorite);
}

// A query that only old records match lists nothing at once; fetching it
// again meanwhile does not start the reading over, and the rest brings the
// matches.
TEST_F(TranscriptionHistoryManagerListingTest, MatchesOnlyAmongOldRecordsArriveWithTheRest) {
    SqliteDatabase database = SqliteDatabase::openFile(QString::fromStdString(file().string()));
    TranscriptionRecordTable::insert(database, record(QStringLiteral("zebrafinch"), -100));
    published_.clear();
    search(QStringLiteral("zebrafinch"));
    EXPECT_TRUE(manager_->records().isEmpty());
    ASSERT_FALSE(manager_->isListComplete());
    manager_->fetchRecords();
    EXPECT_EQ(published_.size(), 1);
    ASSERT_TRUE(waitForCompleteList());
    EXPECT_EQ(texts(manager_->records()), QStringList{"zebrafinch"});
    EXPECT_EQ(published_.size(), 2);
}

// Long texts are listed abbreviated; everything that reads or writes the
// text gets it whole: the lookup, an edit, a favourite, an export's
// records (one by one or through the whole list), deleting all matches of a
// list still being read.
TEST_F(TranscriptionHistoryManagerListingTest, AbbreviatedTextsAreCompletedWhereverTheTextIsUsed) {
    const QList<TranscriptionRecord> stored =
        manager_->libraryStore()->fetchRecords(QString(), LibraryRecordForm::complete);
    const auto complete = [&stored](const QUuid& id) {
        return *std::find_if(stored.begin(), stored.end(),
                             [&id](const TranscriptionRecord& item) { return item.id == id; });
    };
    const QList<TranscriptionRecord> listed = manager_->records();
    const auto abbreviated =
        std::find_if(listed.begin(), listed.end(),
                     [](const TranscriptionRecord& item) { return item.isTextAbbreviated; });
    ASSERT_NE(abbreviated, listed.end());
    EXPECT_EQ(abbreviated->text.size(), listingTextLength);
    EXPECT_EQ(manager_->record(abbreviated->id), complete(abbreviated->id));

    manager_->toggleFavorite(*abbreviated);
    TranscriptionRecord favourite = complete(abbreviated->id);
    favourite.isFavorite = true;
    EXPECT_EQ(manager_->libraryStore()->record(abbreviated->id), favourite);
    EXPECT_EQ(manager_->records()[abbreviated - listed.begin()], listingFormOf(favourite));

    for (const qsizetype count : {qsizetype(10), listed.size()}) {
        const std::optional<QList<TranscriptionRecord>> exported =
            manager_->completeRecords(manager_->records().first(count));
        ASSERT_TRUE(exported);
        ASSERT_EQ(exported->size(), count);
        for (const TranscriptionRecord& item : *exported) {
            ASSERT_EQ(item, *manager_->libraryStore()->record(item.id));
        }
    }

    const QString edited = complete(abbreviated->id).text + QStringLiteral(" and the end");
    EXPECT_TRUE(manager_->updateRecord(*abbreviated, edited));
    EXPECT_EQ(manager_->libraryStore()->record(abbreviated->id)->text, edited);

    search(QStringLiteral("cd"));
    ASSERT_FALSE(manager_->isListComplete());
    const qsizetype matching = wholeList(QStringLiteral("cd")).size();
    manager_->deleteAll();
    EXPECT_TRUE(manager_->records().isEmpty());
    EXPECT_TRUE(wholeList(QStringLiteral("cd")).isEmpty());
    EXPECT_EQ(wholeList(QString()).size(), recordCount - matching);
}

// The views read the list while they draw: a store that cannot be read
// then gives the list's own fields, never an exception, and is asked again.
TEST(TranscriptionRecordListTest, AStoreThatCannotBeReadGivesTheListsOwnFieldsAndIsAskedAgain) {
    const TranscriptionRecord stored = record(QStringLiteral("kept in the store"), 3);
    int reads = 0;
    bool readable = false;
    const TranscriptionRecordList list(
        QList<TranscriptionRecordListEntry>{{stored.id, stored.createdAt.toMSecsSinceEpoch(),
                                             stored.duration, stored.wordCount, true}},
        [&](const QList<QUuid>&) {
            ++reads;
            if (!readable) {
                throw PlatformError(QStringLiteral("SQLite"), 10, QStringLiteral("disk I/O error"));
            }
            return QList<TranscriptionRecord>{stored};
        });

    const TranscriptionRecord shown = list.at(0);
    EXPECT_EQ(shown.id, stored.id);
    EXPECT_EQ(shown.createdAt, stored.createdAt);
    EXPECT_TRUE(shown.isFavorite);
    EXPECT_TRUE(shown.text.isEmpty());

    readable = true;
    EXPECT_EQ(list.at(0).text, QStringLiteral("kept in the store"));
    EXPECT_EQ(reads, 2);
}

} // namespace transcriptionHistoryManagerListingTests
} // namespace velmora
