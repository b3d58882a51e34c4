/*
 * Runs a TranscriptionHistoryManager on store files in the data folder and checks listing, search,
 * edits, deletion, audio lookup, figures, recovery and repair. The fixture hands the manager a
 * hand-driven clock, file operations that can be told to fail, and a recorder for learned
 * corrections. A test calls open() before it uses manager_, and a second open() drops that manager
 * and loads the library again, so what is read afterwards came from disk. A typed query takes
 * effect once the clock has been advanced by 300 ms. Damage to the store has to be written before
 * open(), while file faults are switched on after it.
 */
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "VelmoraCore/Library/Data/DataManagementSupportBackup.h"
#include "VelmoraCore/Library/Data/HistoryPersistenceRepairError.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Presentation/FailedRecordMessage.h"
#include "VelmoraCoreTests/Library/FaultyFileOperations.h"

#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace velmora {
namespace {
namespace transcriptionHistoryManagerTests {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using dantrel::test::LogCapture;
using dantrel::test::ManualClock;

// The manager's "now" in these tests, which dates failed records because addFailedRecord takes no
// time. It lies three days after minute(0), so a failed record sorts ahead of the records that
// add() makes with small minute numbers.
const QDateTime failedRecordTime(QDate(2024, 4, 4), QTime(4, 4), QTimeZone::utc());
// Names the backup folder: 10:11:12 on 5 April 2024 becomes HistoryBackup-2024-04-05-101112. Its
// parts all differ from one another, so a swapped field would show in the name.
const QDateTime backupTime(QDate(2024, 4, 5), QTime(10, 11, 12), QTimeZone::utc());

// A higher number is a newer record: minute(3) is 09:03 UTC on 1 April 2024. Fixed times make the
// list's order independent of how fast a test adds its records.
QDateTime minute(int number) {
    return QDateTime(QDate(2024, 4, 1), QTime(9, 0), QTimeZone::utc()).addSecs(60 * number);
}

// Reads in binary mode so that a damaged store can be compared byte for byte. A file that cannot
// be opened gives an empty string, the same as an empty file.
std::string contents(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Keeps the list's order, so comparing the result checks the sorting as well as which records are
// present.
QStringList texts(const QList<TranscriptionRecord>& records) {
    QStringList result;
    for (const TranscriptionRecord& record : records) {
        result.append(record.text);
    }
    return result;
}

// A library in the test process's own data folder, opened and reopened as
// the application does, with a manual clock for the search debounce.
class TranscriptionHistoryManagerTest : public testing::Test {
protected:
    // Clears what a run that ended before its TearDown may have left. A missing folder is no error
    // for remove_all.
    void SetUp() override { fs::remove_all(locations_.applicationSupportDirectory); }
    void TearDown() override {
        // The manager goes first, so that it is not still working on the store while the folder is
        // deleted under it.
        manager_.reset();
        fs::remove_all(locations_.applicationSupportDirectory);
    }

    // Without arguments the manager opens the store file under locations_ itself. A given store is
    // used instead of opening one, and a given bootstrap replaces the opening, so one that throws
    // puts the manager into recovery.
    std::unique_ptr<TranscriptionHistoryManager>
    makeManager(std::shared_ptr<LibraryStore> store = {},
                TranscriptionHistoryManager::PersistentStoreBootstrap bootstrap = {}) {
        TranscriptionHistoryManager::Dependencies dependencies{.clock = clock_};
        dependencies.store = std::move(store);
        dependencies.retainedRecordingStore = retained_;
        dependencies.dataLocations = locations_;
        dependencies.persistentStoreBootstrap = std::move(bootstrap);
        dependencies.fileOperations = files_;
        // Records each reported correction as a pair, so a test can check the texts as well as
        // that nothing was reported.
        dependencies.learnCorrection = [this](const QString& original, const QString& edited) {
            learned_.append({original, edited});
        };
        dependencies.now = [] {
            return failedRecordTime;
        };
        // The signal is connected after construction, so a list loaded by the constructor is not
        // counted in listChanges_. The handler holds the fixture's address, so the manager must
        // not outlive the fixture.
        auto manager = std::make_unique<TranscriptionHistoryManager>(std::move(dependencies));
        QObject::connect(manager.get(), &TranscriptionHistoryManager::recordsChanged,
                         [this] { ++listChanges_; });
        return manager;
    }
    // Resets before making the new manager; a plain assignment would construct the second one
    // while the first still existed on the same store. The reference from an earlier call is
    // invalid afterwards.
    TranscriptionHistoryManager& open() {
        manager_.reset();
        manager_ = makeManager();
        return *manager_;
    }

    // Needs an open manager. The fixed 30 seconds per record are what the figure tests calculate
    // with, and value() throws, failing the test, if the manager returns no record.
    TranscriptionRecord add(const QString& text, int createdMinute,
                            std::optional<QString> audio = std::nullopt,
                            std::optional<QUuid> derivedFrom = std::nullopt,
                            std::optional<QString> rawText = std::nullopt) {
        return manager_
            ->addRecord(text, std::move(rawText), QStringLiteral("en"), 30.0,
                        QStringLiteral("Local (whisper.cpp)"), QStringLiteral("ggml-base"),
                        std::move(audio), TranscriptQualityState::good, derivedFrom, std::nullopt,
                        std::nullopt, false, minute(createdMinute))
            .value();
    }
    fs::path writeFile(const fs::path& path, const std::string& text = "audio") const {
        // SetUp has removed the whole data folder, so the parents may not exist yet.
        fs::create_directories(path.parent_path());
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before a caller uses the path. Existing contents are replaced.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Call before open(). The store gets 4096 bytes without SQLite's file header, which SQLite
    // rejects as not a database, and a second family file, the -wal, gets a text that is easy to
    // recognise in a backup. The third, the -shm, is left out.
    void damageStore() const {
        writeFile(locations_.historyStoreURL, std::string(4096, '\x5a'));
        writeFile(locations_.historyStoreFamilyURLs()[1], "log");
    }

    // Members are initialised in the order they are declared: locations_ and files_ have to stay
    // above retained_, whose initialiser uses both.
    VelmoraDataLocations locations_ = VelmoraDataLocations::resolve(FileOperations::standard());
    ManualClock clock_;
    // Shared with the manager, so a fault set here after open() affects the manager that is
    // already running.
    std::shared_ptr<test::FaultyFileOperations> files_ =
        std::make_shared<test::FaultyFileOperations>();
    std::shared_ptr<RetainedRecordingStore> retained_ = std::make_shared<RetainedRecordingStore>(
        files_, locations_.retainedRecordingsDirectory, [] { return std::optional<qint64>(); });
    // Null until open(). It is declared below the clock, which the manager is given, and is
    // therefore destroyed before it.
    std::unique_ptr<TranscriptionHistoryManager> manager_;
    QList<std::pair<QString, QString>> learned_;
    // Counts recordsChanged over all managers of a test; open() does not reset it.
    int listChanges_ = 0;
};

TEST_F(TranscriptionHistoryManagerTest, RecordsAreListedNewestFirstAndSurviveReopening) {
    open();
    EXPECT_EQ(manager_->persistenceMode(), HistoryPersistenceMode::persistent());
    // Added in the order 2, 3, 1, so neither insertion order nor its reverse could pass for newest
    // first.
    add(QStringLiteral("middle"), 2);
    add(QStringLiteral("newest"), 3);
    add(QStringLiteral("oldest"), 1);
    EXPECT_EQ(texts(manager_->records()), (QStringList{"newest", "middle", "oldest"}));
    EXPECT_TRUE(fs::exists(locations_.historyStoreURL));

    open();
    EXPECT_EQ(texts(manager_->records()), (QStringList{"newest", "middle", "oldest"}));
    EXPECT_EQ(manager_->records().first().wordCount, 1);
}

// Words are counted as runs between white space, so the extra spaces add none, while the text
// itself is kept untrimmed. Only edits are trimmed.
TEST_F(TranscriptionHistoryManagerTest, AddRecordCountsWordsOfTheTextAsGiven) {
    open();
    const TranscriptionRecord record = add(QStringLiteral("   two     words\n"), 1);
    EXPECT_EQ(record.wordCount, 2);
    EXPECT_EQ(record.text, QStringLiteral("   two     words\n"));
}

TEST_F(TranscriptionHistoryManagerTest, FailedRecordKeepsTheMessageAndNoText) {
    open();
    // Created after open(), so the messages of opening the store are not among those captured.
    const LogCapture log(QStringLiteral("com.dantrel.History"));
    const TranscriptionRecord failed =
        manager_
            ->addFailedRecord(QStringLiteral("Transcription failed: No speech detected"),
                              QStringLiteral("de"), 4.0, QStringLiteral("Groq"), std::nullopt,
                              QStringLiteral("A.wav"), QStringLiteral("Email"))
            .value();
    EXPECT_EQ(failed.text, QString());
    EXPECT_EQ(failed.wordCount, 0);
    EXPECT_EQ(failed.characterCount, 0);
    EXPECT_EQ(failed.qualityStateRawValue, QStringLiteral("processingFailed"));
    EXPECT_EQ(failed.revisionSummary, QStringLiteral("Transcription failed: No speech detected"));
    EXPECT_FALSE(failed.isFavorite);
    EXPECT_FALSE(failed.isAIEnhanced);
    EXPECT_EQ(failed.createdAt, failedRecordTime);
    ASSERT_FALSE(log.messages().isEmpty());
    EXPECT_EQ(log.messages().last().second,
              QStringLiteral("Added transcription record (0 characters)"));
    // Comparing the whole record after reopening shows that the fields checked above were saved,
    // not just returned.
    open();
    EXPECT_EQ(manager_->records(), QList<TranscriptionRecord>{failed});
}

TEST_F(TranscriptionHistoryManagerTest, TypingIsFetchedOnceAfterThePause) {
    open();
    add(QStringLiteral("Meet at the Café"), 1);
    // Matches the coming queries in its raw text alone, so its absence from the results shows that
    // a search does not look there.
    add(QStringLiteral("nothing here"), 2, std::nullopt, std::nullopt,
        QStringLiteral("cafe in raw"));
    // Each key starts the 0.3 s pause again; the query is fetched once it ends.
    constexpr auto pause = 300ms;
    // Drops the changes caused by the two records added above.
    listChanges_ = 0;
    manager_->setSearchQuery(QStringLiteral("c"));
    clock_.advance(pause - 1ms);
    manager_->setSearchQuery(QStringLiteral("ca"));
    clock_.advance(pause - 1ms);
    manager_->setSearchQuery(QStringLiteral("caf"));
    clock_.advance(pause - 1ms);
    // By now 897 ms have passed since the first key, but only 299 ms since the last. A pause that
    // was not restarted by each key would have fetched already.
    EXPECT_EQ(listChanges_, 0);
    clock_.advance(1ms);
    EXPECT_EQ(listChanges_, 1);
    EXPECT_EQ(texts(manager_->records()), QStringList{"Meet at the Café"});
    // The pause fires once: a further second without typing brings no second fetch.
    clock_.advance(1s);
    EXPECT_EQ(listChanges_, 1);

    // Matching ignores case and accents, so CAFE finds Café.
    manager_->setSearchQuery(QStringLiteral("CAFE"));
    clock_.advance(pause);
    EXPECT_EQ(texts(manager_->records()), QStringList{"Meet at the Café"});

    // A query of white space alone counts as no query and skips the pause, so the clock is not
    // advanced here.
    manager_->setSearchQuery(QStringLiteral(" \n "));
    EXPECT_EQ(manager_->records().size(), 2); // at once, without waiting
}

TEST_F(TranscriptionHistoryManagerTest, RecordsAddedDuringASearchAppearOnlyWhenTheyMatch) {
    open();
    add(QStringLiteral("alpha one"), 1);
    manager_->setSearchQuery(QStringLiteral("alpha"));
    clock_.advance(300ms);
    add(QStringLiteral("Alpha two"), 2);
    // The newest of the three, so it would head the list if adding a record ignored the active
    // search.
    add(QStringLiteral("beta"), 3);
    EXPECT_EQ(texts(manager_->records()), (QStringList{"Alpha two", "alpha one"}));
    EXPECT_EQ(manager_->record(manager_->records().first().id)->text, QStringLiteral("Alpha two"));
}

TEST_F(TranscriptionHistoryManagerTest, EditsAreTrimmedSavedAndReportedToTheLearner) {
    open();
    const TranscriptionRecord record = add(QStringLiteral(" the teh cat "), 1);
    // Both edits are refused: the first is empty once trimmed, and the second equals the old text
    // once both are trimmed. Neither may reach the learner.
    EXPECT_FALSE(manager_->updateRecord(record, QStringLiteral("   \n")));
    EXPECT_FALSE(manager_->updateRecord(record, QStringLiteral("\tthe teh cat\n")));
    EXPECT_TRUE(learned_.isEmpty());

    EXPECT_TRUE(manager_->updateRecord(record, QStringLiteral("  the big cat  ")));
    // The learner gets both texts trimmed, although the record was stored with its outer spaces.
    EXPECT_EQ(learned_, (QList<std::pair<QString, QString>>{{"the teh cat", "the big cat"}}));
    open();
    const TranscriptionRecord stored = manager_->records().first();
    EXPECT_EQ(stored.text, QStringLiteral("the big cat"));
    EXPECT_EQ(stored.wordCount, 3);
    // Both counts are renewed by the edit: three words of three letters and two spaces make 11
    // characters. The raw text stays as it was.
    EXPECT_EQ(stored.characterCount, 11);
    EXPECT_EQ(stored.rawText, record.rawText);
}

TEST_F(TranscriptionHistoryManagerTest, FavouriteTogglesAndPersists) {
    open();
    const TranscriptionRecord record = add(QStringLiteral("keep"), 1);
    manager_->toggleFavorite(record);
    EXPECT_TRUE(manager_->records().first().isFavorite);
    // Reopening between the toggles shows that the flag reached the file, and the second toggle
    // starts from a record read back from there.
    open();
    EXPECT_TRUE(manager_->records().first().isFavorite);
    manager_->toggleFavorite(manager_->records().first());
    EXPECT_FALSE(manager_->records().first().isFavorite);
}

// A record's audio is either the ID of a recording in the retained store, which is deleted with
// the record, or the URL of a file elsewhere, which has to survive.
TEST_F(TranscriptionHistoryManagerTest, DeletingRemovesRetainedAudioButNeverADirectFile) {
    open();
    const QString retainedID =
        retained_->retainRecording(writeFile(locations_.applicationSupportDirectory / "take.wav"));
    const fs::path imported = writeFile(locations_.applicationSupportDirectory / "imported.m4a");
    const QString importedURL =
        QUrl::fromLocalFile(QString::fromStdString(imported.string())).toString();
    const TranscriptionRecord withRetained = add(QStringLiteral("retained"), 1, retainedID);
    const TranscriptionRecord withImported = add(QStringLiteral("imported"), 2, importedURL);

    manager_->deleteRecord(withRetained);
    manager_->deleteRecord(withImported);
    EXPECT_FALSE(fs::exists(retained_->url(retainedID)));
    EXPECT_TRUE(fs::exists(imported));
    EXPECT_TRUE(manager_->records().isEmpty());
    open();
    EXPECT_TRUE(manager_->records().isEmpty());
}

TEST_F(TranscriptionHistoryManagerTest, DeleteAllDuringASearchDeletesOnlyTheMatches) {
    open();
    const QString audio =
        retained_->retainRecording(writeFile(locations_.applicationSupportDirectory / "a.wav"));
    add(QStringLiteral("project alpha"), 1, audio);
    add(QStringLiteral("project beta"), 2);
    add(QStringLiteral("lunch"), 3);
    manager_->setSearchQuery(QStringLiteral("project"));
    clock_.advance(300ms);
    // The search is in effect before deleteAll(), which works on the matches and not on the whole
    // library.
    EXPECT_EQ(manager_->totalRecordings(), 2);
    manager_->deleteAll();
    EXPECT_TRUE(manager_->records().isEmpty());
    EXPECT_FALSE(fs::exists(retained_->url(audio)));
    // An empty query is applied at once, so the clock need not move before the remaining record is
    // listed.
    manager_->setSearchQuery(QString());
    EXPECT_EQ(texts(manager_->records()), QStringList{"lunch"});
}

TEST_F(TranscriptionHistoryManagerTest, PlaybackFollowsSourcesWithoutLooping) {
    open();
    const QString audio =
        retained_->retainRecording(writeFile(locations_.applicationSupportDirectory / "s.wav"));
    const TranscriptionRecord source = add(QStringLiteral("source"), 1, audio);
    const TranscriptionRecord derived = add(QStringLiteral("derived"), 2, std::nullopt, source.id);
    // Names audio of its own that does not exist. Playback then gives nothing and does not fall
    // back to the source's recording, as it does for a record without audio.
    const TranscriptionRecord missingOwn =
        add(QStringLiteral("missing"), 3, QStringLiteral("GONE.wav"), source.id);
    EXPECT_EQ(manager_->playbackURL(derived), retained_->url(audio));
    EXPECT_EQ(manager_->retainedAudioURL(derived), retained_->url(audio));
    EXPECT_EQ(manager_->playbackURL(missingOwn), std::nullopt);

    TranscriptionRecord first = add(QStringLiteral("loop a"), 4);
    const TranscriptionRecord second = add(QStringLiteral("loop b"), 5, std::nullopt, first.id);
    first.derivedFromRecordID = second.id;
    EXPECT_EQ(manager_->playbackURL(first), std::nullopt);
}

TEST_F(TranscriptionHistoryManagerTest, FiguresAreComputedOverTheList) {
    open();
    // With no records the averages are zero; dividing by a count or duration of zero must not get
    // through as NaN.
    EXPECT_EQ(manager_->totalWords(), 0);
    EXPECT_EQ(manager_->averageDuration(), 0.0);
    EXPECT_EQ(manager_->wordsPerMinute(), 0.0);
    add(QStringLiteral("one two three"), 1);
    add(QStringLiteral("four five six"), 2);
    EXPECT_EQ(manager_->totalRecordings(), 2);
    EXPECT_EQ(manager_->totalWords(), 6);
    EXPECT_DOUBLE_EQ(manager_->totalDuration(), 60.0);
    EXPECT_DOUBLE_EQ(manager_->averageDuration(), 30.0);
    // Six words in 60 seconds, which is one minute, give 6 words per minute.
    EXPECT_DOUBLE_EQ(manager_->wordsPerMinute(), 6.0);
}

// A failed take is a record of the library like any other: the figures
// count it, with the nothing it adds (the workflow saves it with no text and
// no duration), and what it keeps of its failure reads back from the file.
TEST_F(TranscriptionHistoryManagerTest, AFailedTakeIsCountedWithNoWordsAndNoTime) {
    open();
    add(QStringLiteral("one two three"), 1);
    const RecordingFailure failure = RecordingFailure::from(std::make_exception_ptr(
        WhisperError::modelLoadFailed(QStringLiteral("/data/Models/ggml-small.bin"))));
    ASSERT_TRUE(manager_
                    ->addFailedRecord(FailedRecordMessage::make(failure), std::nullopt, 0.0,
                                      QStringLiteral("Whisper"), QStringLiteral("ggml-small"),
                                      QStringLiteral("B.wav"), std::nullopt)
                    .has_value());

    // Reopened so that the failure is rebuilt from the saved record alone, not from anything the
    // first manager held.
    open();
    EXPECT_EQ(manager_->totalRecordings(), 2);
    EXPECT_EQ(manager_->totalWords(), 3);
    EXPECT_DOUBLE_EQ(manager_->totalDuration(), 30.0);
    // The failed take counts as a recording but adds no time: 30 seconds over two records average
    // 15. Words per minute stay at 6, from 3 words in half a minute.
    EXPECT_DOUBLE_EQ(manager_->averageDuration(), 15.0);
    EXPECT_DOUBLE_EQ(manager_->wordsPerMinute(), 6.0);
    // The failed take is first because its time, 4 April, is later than minute(1).
    const TranscriptionRecord& stored = manager_->records().first();
    EXPECT_EQ(stored.revisionSummary,
              "Transcription failed: Failed to load whisper model at: /data/Models/ggml-small.bin");
    // The saved summary holds the technical wording; reading it back has to restore the user's
    // message, the recovery action and the detail.
    const std::optional<RecordingFailure> readBack = FailedRecordMessage::failure(stored);
    ASSERT_TRUE(readBack);
    EXPECT_EQ(readBack->message(), "The Small model could not be loaded.");
    EXPECT_EQ(readBack->recoveryAction(), failure.recoveryAction());
    EXPECT_EQ(readBack->technicalDetail(), failure.technicalDetail());
}

TEST_F(TranscriptionHistoryManagerTest, DamagedStoreRunsInRecoveryAndKeepsRecordingInMemory) {
    damageStore();
    // Read before open(), to compare with the file after recovery has been running.
    const std::string damaged = contents(locations_.historyStoreURL);
    // Has to exist before open(), since the message is logged while the store is being opened.
    const LogCapture log(QStringLiteral("com.dantrel.History"));
    open();
    ASSERT_TRUE(manager_->persistenceMode().isTemporaryRecovery());
    EXPECT_EQ(manager_->persistenceMode().message, QStringLiteral("file is not a database"));
    EXPECT_EQ(*manager_->persistenceIssueMessage(),
              QStringLiteral("Dantrel could not open its saved Library and is running in temporary "
                             "recovery mode. New recordings may disappear after restart until the "
                             "store is repaired. (file is not a database)"));
    EXPECT_EQ(log.messages().first().second,
              QStringLiteral("Persistent store failed: file is not a database — entering temporary "
                             "recovery mode"));
    // Passes only if the store is in memory, so that recordings made in recovery cannot reach the
    // damaged file.
    EXPECT_FALSE(manager_->libraryStore()->isInMemory() == false);

    add(QStringLiteral("dictated in recovery"), 1);
    manager_->setSearchQuery(QStringLiteral("RECOVERY"));
    clock_.advance(300ms);
    EXPECT_EQ(texts(manager_->records()), QStringList{"dictated in recovery"});
    EXPECT_EQ(contents(locations_.historyStoreURL), damaged);
    EXPECT_EQ(contents(locations_.historyStoreFamilyURLs()[1]), "log");
    // SQLite can create the -shm file next to a store in WAL mode, so its absence is a further
    // sign that the family was left untouched.
    EXPECT_FALSE(fs::exists(locations_.historyStoreFamilyURLs()[2]));
}

TEST_F(TranscriptionHistoryManagerTest, RepairBacksUpAndRemovesTheStoreFilesInFamilyOrder) {
    damageStore();
    open();
    EXPECT_TRUE(manager_->canExportPersistentStoreBackup());
    EXPECT_TRUE(manager_->canRepairPersistentStore());
    const HistoryPersistenceRepairResult result = manager_->repairPersistentStore(backupTime);
    EXPECT_EQ(result.backupDirectory,
              locations_.recoveryBackupsDirectory / "HistoryBackup-2024-04-05-101112");
    // Lists the files actually removed, the store before its -wal. The -shm does not appear
    // because damageStore() wrote none.
    EXPECT_EQ(result.removedStoreFiles, (QList<fs::path>{locations_.historyStoreURL,
                                                         locations_.historyStoreFamilyURLs()[1]}));
    EXPECT_EQ(contents(result.backupDirectory / "VelmoraHistory.store-wal"), "log");
    EXPECT_FALSE(fs::exists(locations_.historyStoreURL));
    // With the store files gone there is nothing left to repair, yet the manager stays in recovery
    // with its in-memory store until it is opened again.
    EXPECT_FALSE(manager_->canRepairPersistentStore());
    EXPECT_TRUE(manager_->persistenceMode().isTemporaryRecovery());
    EXPECT_TRUE(manager_->persistenceIssueMessage());

    // Saved in memory only, so it is gone after reopening, which creates a new, empty store file.
    add(QStringLiteral("still works"), 1);
    open();
    EXPECT_EQ(manager_->persistenceMode(), HistoryPersistenceMode::persistent());
    EXPECT_TRUE(manager_->records().isEmpty());
}

TEST_F(TranscriptionHistoryManagerTest, RepairStopsAtTheFirstFailedRemoval) {
    damageStore();
    // A third file, so that there is something left to remove after the one that fails.
    writeFile(locations_.historyStoreFamilyURLs()[2], "index");
    open();
    // Removal runs in family order: the store goes, the -wal fails, and the -shm is not tried. The
    // error reaches the caller.
    files_->failRemove = test::FaultyFileOperations::named("VelmoraHistory.store-wal");
    EXPECT_THROW(manager_->repairPersistentStore(backupTime), PlatformError);
    EXPECT_FALSE(fs::exists(locations_.historyStoreURL));
    EXPECT_TRUE(fs::exists(locations_.historyStoreFamilyURLs()[1]));
    EXPECT_TRUE(fs::exists(locations_.historyStoreFamilyURLs()[2]));
    // The last file of the family is in the backup even though removal stopped before it, because
    // copying finishes before the first removal.
    EXPECT_TRUE(fs::exists(locations_.recoveryBackupsDirectory / "HistoryBackup-2024-04-05-101112" /
                           "VelmoraHistory.store-shm"));
}

TEST_F(TranscriptionHistoryManagerTest, FailedBackupRemovesNoStoreFile) {
    damageStore();
    open();
    // Fails the copy of the second file. The store itself must still be there, as nothing is
    // removed until the whole family has been copied.
    files_->failCopy = test::FaultyFileOperations::named("VelmoraHistory.store-wal");
    EXPECT_THROW(manager_->repairPersistentStore(backupTime), PlatformError);
    EXPECT_TRUE(fs::exists(locations_.historyStoreURL));
    EXPECT_TRUE(fs::exists(locations_.historyStoreFamilyURLs()[1]));
}

TEST_F(TranscriptionHistoryManagerTest, RepairOutsideRecoveryTouchesNothing) {
    open();
    add(QStringLiteral("safe"), 1);
    EXPECT_TRUE(manager_->canExportPersistentStoreBackup());
    EXPECT_FALSE(manager_->canRepairPersistentStore());
    // A try block rather than EXPECT_THROW, because the message is checked too. FAIL() catches a
    // repair that returns normally.
    try {
        manager_->repairPersistentStore(backupTime);
        FAIL() << "repair ran outside recovery mode";
    } catch (const HistoryPersistenceRepairError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The saved Library store can only be reset while "
                                                  "Dantrel is already in recovery mode."));
    }
    // The refusal comes before any backup is made, so not even the folder exists.
    EXPECT_FALSE(fs::exists(locations_.recoveryBackupsDirectory));

    // Export, unlike repair, is also allowed while the store is working normally.
    const fs::path backup = manager_->exportPersistentStoreBackup(backupTime);
    EXPECT_TRUE(fs::exists(backup / "VelmoraHistory.store"));
    EXPECT_EQ(backup.parent_path(), locations_.recoveryBackupsDirectory);
}

TEST_F(TranscriptionHistoryManagerTest, RecoveryWithoutStoreFilesOffersNoBackup) {
    // Recovery is entered through a throwing bootstrap, with no store file on disk. The error's
    // text is blank, so the general wording takes its place in the mode and in the message.
    const std::unique_ptr<TranscriptionHistoryManager> manager =
        makeManager({}, []() -> std::shared_ptr<LibraryStore> { throw std::runtime_error("  "); });
    EXPECT_EQ(manager->persistenceMode().message, QStringLiteral("Unknown persistent store error"));
    EXPECT_TRUE(manager->persistenceIssueMessage()->endsWith(
        QStringLiteral("(Unknown persistent store error)")));
    EXPECT_FALSE(manager->canExportPersistentStoreBackup());
    EXPECT_FALSE(manager->canRepairPersistentStore());
    // The manager is in recovery, so repair is not refused for its mode; it fails at the backup,
    // which has no file to copy. Hence the different error type from a repair outside recovery.
    EXPECT_THROW(manager->repairPersistentStore(backupTime), DataManagementSupport::BackupError);
    EXPECT_FALSE(fs::exists(locations_.recoveryBackupsDirectory));
}

TEST_F(TranscriptionHistoryManagerTest, GivenStoreIsUsedAndTheBootstrapNeverCalled) {
    bool bootstrapCalled = false;
    const std::unique_ptr<TranscriptionHistoryManager> manager =
        makeManager(LibraryStore::openInMemory(), [&]() -> std::shared_ptr<LibraryStore> {
            // Set before the throw, since the manager turns a failing bootstrap into recovery and
            // the exception alone would not reach the test.
            bootstrapCalled = true;
            throw std::runtime_error("unreachable");
        });
    EXPECT_FALSE(bootstrapCalled);
    // The mode does not depend on where the store lives: a given store counts as persistent even
    // when it is in memory.
    EXPECT_EQ(manager->persistenceMode(), HistoryPersistenceMode::persistent());
}

} // namespace transcriptionHistoryManagerTests
} // namespace
} // namespace velmora
