/*
 * Runs the store of meeting records against a saved library on disk, with time and file failures
 * under the test's control. A fixture clears the data folder, writes records as an earlier run
 * would leave them, then opens a library manager and, on the manager's library store, the meeting
 * store. Tests act on the meeting store and compare its filtered list with records read straight
 * from the library. Seeding comes before opening, because failing interrupted meetings, rebuilding
 * blank search text and recovering orphans take effect at opening. Searches wait on a manual
 * clock, so a test advances it before expecting results.
 */
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "VelmoraCore/Library/LibrarySearchText.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"
#include "VelmoraCoreTests/Library/FaultyFileOperations.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <fstream>

namespace velmora {
namespace {
namespace meetingCaptureStoreTests {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using dantrel::test::LogCapture;
using dantrel::test::ManualClock;

const QString logCategory = QStringLiteral("com.dantrel.MeetingCaptureStore");

// Minutes past 09:00 UTC on a fixed day: minute(20) is 09:20. The fixed base keeps creation order
// and record comparisons independent of the machine's clock and time zone.
QDateTime minute(int number) {
    return QDateTime(QDate(2024, 6, 3), QTime(9, 0), QTimeZone::utc()).addSecs(60 * number);
}

// One number fills both date arguments and so decides the list order: a higher createdMinute is
// listed earlier. The default status is ready, which start-up leaves alone; a test of interrupted
// work has to pass another one.
MeetingCaptureRecord makeMeeting(const QString& title, int createdMinute,
                                 MeetingCaptureStatus status = MeetingCaptureStatus::ready,
                                 std::optional<QString> failureReason = std::nullopt) {
    return MeetingCaptureRecord::make(title, minute(createdMinute), minute(createdMinute),
                                      std::nullopt, status, std::move(failureReason),
                                      QStringLiteral("microphone+systemAudio"), std::nullopt);
}

// Keeps the list order, so a comparison checks the sorting as well as which meetings are there.
QStringList titles(const QList<MeetingCaptureRecord>& meetings) {
    QStringList result;
    for (const MeetingCaptureRecord& meeting : meetings) {
        result.append(meeting.title);
    }
    return result;
}

// Drops the severity and keeps the text. Tests that check the severity read the first half of the
// pair from log.messages() themselves.
QStringList messages(const LogCapture& log) {
    QStringList result;
    for (const auto& [type, text] : log.messages()) {
        result.append(text);
    }
    return result;
}

// The library and its meetings in the test process's own data folder,
// opened (and reopened) as the application opens them: the library manager
// opens the saved store, and the meeting store works on the same one.
class MeetingCaptureStoreTest : public testing::Test {
protected:
    // Clears what an aborted earlier run may have left, since TearDown does not run after a crash.
    void SetUp() override { fs::remove_all(locations_.applicationSupportDirectory); }
    // The stores go first, so that neither still has the library open while its folder is removed.
    void TearDown() override {
        close();
        fs::remove_all(locations_.applicationSupportDirectory);
    }

    // Builds both stores afresh over whatever is on disk, so a second call stands for a restart of
    // the application. The reference from an earlier call dangles afterwards, which is why tests
    // that reopen go back to store_. clock_ and files_ are carried over, not recreated.
    MeetingCaptureStore& open(MeetingCaptureStore::OrphanedAssetRecovery recovery = {}) {
        close();
        TranscriptionHistoryManager::Dependencies library{.clock = clock_};
        library.retainedRecordingStore = std::make_shared<RetainedRecordingStore>(
            files_, locations_.retainedRecordingsDirectory, [] { return std::optional<qint64>(); });
        library.dataLocations = locations_;
        library.fileOperations = files_;
        history_ = std::make_unique<TranscriptionHistoryManager>(std::move(library));
        MeetingCaptureStore::Dependencies dependencies{.clock = clock_};
        // The manager's own library store, not a second opening of the file. saved() and
        // savedMeeting() read through the same one, so they see what the meeting store wrote.
        dependencies.store = history_->libraryStore();
        dependencies.recoverOrphanedAssets = std::move(recovery);
        dependencies.fileOperations = files_;
        store_ = std::make_unique<MeetingCaptureStore>(std::move(dependencies));
        // Connected after construction, so signals sent while the store starts up are not counted.
        QObject::connect(store_.get(), &MeetingCaptureStore::meetingsChanged,
                         [this] { ++fetches_; });
        fetches_ = 0;
        return *store_;
    }
    void close() {
        // Reverse of the opening order: the meeting store works on the manager's library store, so
        // it is let go before the manager.
        store_.reset();
        history_.reset();
    }
    // Written straight into the saved store, as an earlier run left it.
    void seed(const QList<MeetingCaptureRecord>& meetings) const {
        // A separate, short-lived opening that ends with this function, so seed before calling
        // open(). It uses the standard file operations, which keeps faults set on files_ out of
        // the seeding.
        const LibraryStore::Opening opening =
            LibraryStore::openPersistent(locations_.historyStoreURL, *FileOperations::standard());
        for (const MeetingCaptureRecord& meeting : meetings) {
            opening.store->insertMeeting(meeting);
        }
    }
    // Goes past the meeting store, so the search query has no effect on the result. history_ is
    // null before open() and after close(), so this needs an open library.
    QList<MeetingCaptureRecord> saved() const {
        return history_->libraryStore()->fetchMeetings({});
    }
    std::optional<MeetingCaptureRecord> savedMeeting(const QUuid& id) const {
        return history_->libraryStore()->meeting(id);
    }
    // value() throws if the record was not added, which ends the test here instead of letting it
    // go on without a real id.
    QUuid addLibraryRecord(const QString& text) const {
        return history_
            ->addRecord(text, std::nullopt, QStringLiteral("en"), 5.0,
                        QStringLiteral("Local (whisper.cpp)"), std::nullopt, std::nullopt,
                        TranscriptQualityState::good, std::nullopt, std::nullopt, std::nullopt,
                        false, minute(0))
            .value()
            .id;
    }

    VelmoraDataLocations locations_ = VelmoraDataLocations::resolve(FileOperations::standard());
    ManualClock clock_;
    std::shared_ptr<test::FaultyFileOperations> files_ =
        std::make_shared<test::FaultyFileOperations>();
    std::unique_ptr<TranscriptionHistoryManager> history_;
    std::unique_ptr<MeetingCaptureStore> store_;
    // Counts meetingsChanged signals since the last open(), or since a test set it back to 0.
    int fetches_ = 0;
};

TEST_F(MeetingCaptureStoreTest, StartUpFailsMeetingsLeftInProgressOnce) {
    // Each case starts with this reason, so an untouched meeting shows it kept and an interrupted
    // one shows it replaced.
    const QString heldBack = QStringLiteral("Held back for review");
    struct Case {
        MeetingCaptureStatus status;
        bool interrupted;
    };
    const QList<Case> cases = {
        {MeetingCaptureStatus::draft, false},       {MeetingCaptureStatus::recording, true},
        {MeetingCaptureStatus::captured, true},     {MeetingCaptureStatus::processing, true},
        {MeetingCaptureStatus::transcribing, true}, {MeetingCaptureStatus::summarizing, true},
        {MeetingCaptureStatus::ready, false},       {MeetingCaptureStatus::failed, false},
    };
    QList<MeetingCaptureRecord> seeded;
    for (const Case& example : cases) {
        // The size before the append gives created minutes 0 to 7, and the title is the status
        // text itself.
        MeetingCaptureRecord meeting =
            makeMeeting(toRawValue(example.status), int(seeded.size()), example.status, heldBack);
        meeting.setTopics({MeetingTopic::make(QUuid::createUuid(), QStringLiteral("Budget"))});
        seeded.append(meeting);
    }
    MeetingCaptureRecord unknown = makeMeeting(QStringLiteral("Unknown"), 20);
    // Spelled with a capital T, this is not taken for a meeting in progress, so start-up must
    // leave the record as saved.
    unknown.statusRawValue = QStringLiteral("Transcribing");
    seeded.append(unknown);
    seed(seeded);

    const LogCapture log(logCategory);
    open();
    // Stops one short of seeded, whose last entry is the unknown status checked after the loop.
    for (int index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(toRawValue(cases[index].status).toStdString());
        const MeetingCaptureRecord meeting = *savedMeeting(seeded[index].id);
        if (cases[index].interrupted) {
            EXPECT_EQ(meeting.statusRawValue, QStringLiteral("failed"));
            EXPECT_EQ(meeting.failureReason,
                      QStringLiteral("Dantrel stopped before this meeting finished. Source audio "
                                     "was preserved for recovery."));
            // The text is the title followed by the topic, for example "summarizing Budget".
            EXPECT_EQ(meeting.searchableText, meeting.title + QStringLiteral(" Budget"));
        } else {
            EXPECT_EQ(meeting, seeded[index]);
        }
    }
    EXPECT_EQ(*savedMeeting(unknown.id), unknown);
    // Same records in the same order, so the list in memory already reflects the changes made at
    // start-up.
    EXPECT_EQ(store_->meetings(), saved());
    EXPECT_TRUE(log.messages().isEmpty());

    // A meeting failed by the first start is no longer in progress, so a second start must leave
    // the saved records exactly as they are.
    const QList<MeetingCaptureRecord> afterFirstRun = saved();
    open();
    EXPECT_EQ(saved(), afterFirstRun);
}

TEST_F(MeetingCaptureStoreTest, ListsNewestFirstAndSearchesTheSearchableTextDebounced) {
    // Seeded with minutes 2, 3 and 1, so neither the order of insertion nor its reverse gives the
    // expected list.
    MeetingCaptureRecord review = makeMeeting(QStringLiteral("Quarterly Réview"), 2);
    review.setParticipants({MeetingParticipant{QUuid::createUuid(), QStringLiteral("Zoë"),
                                               QStringLiteral("zoe"), std::nullopt, false}});
    // Refreshes the stored search text after the participant is set, so that "zoe" below can find
    // this meeting.
    review.rebuildSearchableText();
    MeetingCaptureRecord standup = makeMeeting(QStringLiteral("Standup"), 3);
    MeetingCaptureRecord hidden = makeMeeting(QStringLiteral("Planning"), 1);
    // Not blank, so opening the store does not rebuild it from the title.
    hidden.searchableText = QStringLiteral("kickoff");
    seed({review, standup, hidden});

    MeetingCaptureStore& store = open();
    EXPECT_EQ(titles(store.meetings()), (QStringList{"Standup", "Quarterly Réview", "Planning"}));

    // Each new query restarts a wait of 300 ms. Set at 0, 100 and 200 ms, the three queries lead
    // to one fetch at 500 ms, for the last text alone.
    store.setSearchQuery(QStringLiteral("r"));
    clock_.advance(100ms);
    store.setSearchQuery(QStringLiteral("re"));
    clock_.advance(100ms);
    // The surrounding whitespace is trimmed, and case and accents are ignored, so this finds
    // "Réview".
    store.setSearchQuery(QStringLiteral("  REVIEW\n"));
    // Now at 499 ms. A wait that was not restarted would have run out 300 ms after the first query
    // and fetched already.
    clock_.advance(299ms);
    EXPECT_EQ(fetches_, 0);
    EXPECT_EQ(store.meetings().size(), 3);
    clock_.advance(1ms);
    EXPECT_EQ(fetches_, 1);
    EXPECT_EQ(titles(store.meetings()), (QStringList{"Quarterly Réview"}));
    // Would catch a late fetch left over from one of the two replaced queries.
    clock_.advance(1s);
    EXPECT_EQ(fetches_, 1);

    // Only the searchable text is searched, whatever the title says.
    for (const auto& [query, expected] :
         {std::pair{"zoe", QStringList{"Quarterly Réview"}},
          std::pair{"KICKOFF", QStringList{"Planning"}}, std::pair{"Planning", QStringList{}},
          std::pair{"50%", QStringList{}}}) {
        store.setSearchQuery(QString::fromUtf8(query));
        clock_.advance(300ms);
        EXPECT_EQ(titles(store.meetings()), expected) << query;
    }

    // A blank query takes effect at once: the full list is back without the clock moving.
    // searchQuery() still returns the text untrimmed.
    store.setSearchQuery(QStringLiteral(" \t\n"));
    EXPECT_EQ(store.meetings().size(), 3);
    EXPECT_EQ(store.searchQuery(), QStringLiteral(" \t\n"));
}

TEST_F(MeetingCaptureStoreTest, ABlankSearchTextIsRebuiltWhenFetched) {
    MeetingCaptureRecord legacy = makeMeeting(QStringLiteral("Design sync"), 1);
    legacy.setTopics({MeetingTopic::make(QUuid::createUuid(), QStringLiteral("Colours"))});
    // Whitespace counts as blank, so opening the store must replace this with title and topic, and
    // save the result as well as show it.
    legacy.searchableText = QStringLiteral("  \n");
    seed({legacy});

    MeetingCaptureStore& store = open();
    EXPECT_EQ(store.meetings().first().searchableText, QStringLiteral("Design sync Colours"));
    EXPECT_EQ(savedMeeting(legacy.id)->searchableText, QStringLiteral("Design sync Colours"));
    store.setSearchQuery(QStringLiteral("colours"));
    clock_.advance(300ms);
    EXPECT_EQ(titles(store.meetings()), (QStringList{"Design sync"}));
}

TEST_F(MeetingCaptureStoreTest, ALateSearchNeverReachesADiscardedStore) {
    // Leaves a wait pending on clock_, which outlives the store. If the store's end did not cancel
    // it, moving the clock past 300 ms would run the search on a destroyed object.
    open().setSearchQuery(QStringLiteral("anything"));
    store_.reset();
    clock_.advance(1s);
    EXPECT_EQ(fetches_, 0);
}

TEST_F(MeetingCaptureStoreTest, FindsMeetingsTheQueryHides) {
    MeetingCaptureStore& store = open();
    const MeetingCaptureRecord standup =
        store.addMeeting(makeMeeting(QStringLiteral("Standup"), 1));
    store.addMeeting(makeMeeting(QStringLiteral("Retro"), 2));
    EXPECT_EQ(titles(store.meetings()), (QStringList{"Retro", "Standup"}));
    store.setSearchQuery(QStringLiteral("retro"));
    clock_.advance(300ms);
    ASSERT_EQ(titles(store.meetings()), (QStringList{"Retro"}));

    // Standup is not in the list at this point, so the lookup must go beyond it. An id that no
    // meeting has gives an empty result.
    EXPECT_EQ(store.meeting(standup.id), standup);
    EXPECT_FALSE(store.meeting(QUuid::createUuid()));
}

// Every write reaches the search: a meeting the query hides edited to
// match, a listed one edited not to, one deleted, and queries too short for
// the text index list exactly the saved meetings a plain scan finds.
TEST_F(MeetingCaptureStoreTest, SearchFollowsEveryWriteAsAScanOfTheSavedMeetingsWould) {
    MeetingCaptureStore& store = open();
    // Sets the search text apart from the title, so each test word is placed deliberately.
    const auto add = [&](const QString& title, int createdMinute, const QString& text) {
        MeetingCaptureRecord meeting = makeMeeting(title, createdMinute);
        meeting.searchableText = text;
        return store.addMeeting(meeting);
    };
    const MeetingCaptureRecord budget = add(QStringLiteral("Budget"), 1, QStringLiteral("Ñandú"));
    const MeetingCaptureRecord hiring =
        add(QStringLiteral("Hiring"), 2, QStringLiteral("Hiring plan"));
    const MeetingCaptureRecord offsite =
        add(QStringLiteral("Offsite"), 3, QStringLiteral("Offsite in ZÜRICH, Straße 5"));
    // Sets a query, waits it out and compares the list, order included, with a plain match over
    // the saved meetings. The scan trims the query because the store does. Each call is a check in
    // itself, even where its result is dropped.
    const auto search = [&](const QString& query) {
        store.setSearchQuery(query);
        clock_.advance(300ms);
        QStringList scanned;
        for (const MeetingCaptureRecord& meeting : saved()) {
            if (LibrarySearchText::matches(meeting.searchableText, query.trimmed())) {
                scanned.append(meeting.title);
            }
        }
        EXPECT_EQ(titles(store.meetings()), scanned) << query.toStdString();
        return titles(store.meetings());
    };

    EXPECT_EQ(search(QStringLiteral(" zurich ")), QStringList{"Offsite"});
    // Matching folds more than case and accents: ß equals ss, so STRASSE finds Straße.
    EXPECT_EQ(search(QStringLiteral("STRASSE")), QStringList{"Offsite"});
    EXPECT_EQ(search(QStringLiteral("nandu")), QStringList{"Budget"});

    store.setSearchQuery(QStringLiteral("zürich"));
    clock_.advance(300ms);
    // The clock stands still from here until after the deletion, so each write must update the
    // filtered list by itself. Hiring, created at minute 2, appears below Offsite from minute 3.
    store.modify(hiring.id, [](MeetingCaptureRecord& meeting) {
        meeting.searchableText = QStringLiteral("Hiring trip to Zurich");
    });
    EXPECT_EQ(titles(store.meetings()), (QStringList{"Offsite", "Hiring"}));
    MeetingCaptureRecord moved = offsite;
    moved.searchableText = QStringLiteral("Offsite in Geneva");
    store.persist(moved);
    EXPECT_EQ(titles(store.meetings()), QStringList{"Hiring"});
    store.deleteMeeting(hiring, nullptr, nullptr, false);
    EXPECT_TRUE(store.meetings().isEmpty());

    // Two meetings are left: Budget with "Ñandú" and Offsite with "Offsite in Geneva".
    for (const char* query : {"zurich", "GENEVA", "offsite in", "ge", "G", "ñ", "ú", "e", "5"}) {
        search(QString::fromUtf8(query));
    }
    // Ü folds to u, which "Ñandú" has and "Offsite in Geneva" lacks.
    EXPECT_EQ(search(QStringLiteral("Ü")), QStringList{"Budget"});
    // Hiring is deleted, so its words must be gone from the search too.
    EXPECT_EQ(search(QStringLiteral("hi")), QStringList());
    EXPECT_EQ(search(QStringLiteral("n")), (QStringList{"Offsite", "Budget"}));
    // Budget was not written again after it was added, so the changes to the other meetings must
    // not have touched it.
    EXPECT_EQ(budget, *savedMeeting(budget.id));
}

TEST_F(MeetingCaptureStoreTest, ChangesAreWrittenUnlessTheMeetingWasDeletedMeanwhile) {
    MeetingCaptureStore& store = open();
    // A copy held across several steps. It goes stale when modify changes the saved title, and it
    // outlives the deletion.
    MeetingCaptureRecord copy = store.addMeeting(
        makeMeeting(QStringLiteral("Interview"), 1, MeetingCaptureStatus::transcribing));

    copy.setStatus(MeetingCaptureStatus::summarizing);
    EXPECT_TRUE(store.persist(copy));
    EXPECT_EQ(*savedMeeting(copy.id), copy);
    EXPECT_EQ(store.meetings().first(), copy);

    const std::optional<MeetingCaptureRecord> modified =
        store.modify(copy.id, [](MeetingCaptureRecord& meeting) {
            meeting.title = QStringLiteral("Interview: Sam");
            // The change function may not move a record to another id: this assignment must be
            // discarded, as the checks below show.
            meeting.id = QUuid::createUuid();
        });
    ASSERT_TRUE(modified);
    EXPECT_EQ(modified->id, copy.id);
    // modify starts from the saved record, so the status persisted above is still there.
    EXPECT_EQ(modified->statusRawValue, QStringLiteral("summarizing"));
    EXPECT_EQ(*savedMeeting(copy.id), *modified);

    store.deleteMeeting(*modified, nullptr, nullptr, false);
    // Starts after the deletion, so it collects just the messages of the two late changes.
    const LogCapture log(logCategory);
    copy.setStatus(MeetingCaptureStatus::ready);
    EXPECT_FALSE(store.persist(copy));
    bool changed = false;
    // The function must not even be called for a missing meeting, so that its side effects do not
    // happen either.
    EXPECT_FALSE(store.modify(copy.id, [&](MeetingCaptureRecord&) { changed = true; }));
    EXPECT_FALSE(changed);
    const QString dropped = QStringLiteral("Dropped a change to meeting %1, which no longer exists")
                                .arg(UUIDStringSupport::canonicalString(copy.id));
    EXPECT_EQ(messages(log), (QStringList{dropped, dropped}));

    // Reads the saved store again, to show that the dropped changes did not bring the meeting
    // back. The reference named store is dangling from here on.
    open();
    EXPECT_TRUE(store_->meetings().isEmpty());
}

TEST_F(MeetingCaptureStoreTest, PruningEmptiesTheAssetListsOfListedMeetings) {
    MeetingCaptureStore& store = open();
    MeetingCaptureRecord withAssets = makeMeeting(QStringLiteral("All-hands"), 1);
    withAssets.setAssets(
        {MeetingAsset{QUuid::createUuid(), MeetingAssetKind::microphone,
                      QStringLiteral("/meetings/a.wav"), std::nullopt, minute(1)}});
    withAssets.setTopics({MeetingTopic::make(QUuid::createUuid(), QStringLiteral("Roadmap"))});
    // Out of date on purpose: pruning must also rebuild the search text from title and topic.
    withAssets.searchableText = QStringLiteral("stale");
    store.addMeeting(withAssets);
    const MeetingCaptureRecord withoutAssets =
        store.addMeeting(makeMeeting(QStringLiteral("1:1"), 2));

    fetches_ = 0;
    store.pruneAssetReferences({});
    // Neither id has assets to remove: one meeting's list is already empty, the other id is
    // unknown. A call that changes nothing must not signal a change.
    store.pruneAssetReferences({withoutAssets.id, QUuid::createUuid()});
    EXPECT_EQ(fetches_, 0);

    // Hides All-hands, because pruning goes by id and must reach meetings outside the current
    // list.
    store.setSearchQuery(QStringLiteral("1:1"));
    clock_.advance(300ms);
    store.pruneAssetReferences({QUuid::createUuid(), withAssets.id});
    const MeetingCaptureRecord pruned = *savedMeeting(withAssets.id);
    EXPECT_TRUE(pruned.assets().isEmpty());
    // An empty list is stored as an empty JSON array, not as empty bytes.
    EXPECT_EQ(pruned.assetsStorage, QByteArray("[]"));
    EXPECT_EQ(pruned.searchableText, QStringLiteral("All-hands Roadmap"));
    EXPECT_EQ(*savedMeeting(withoutAssets.id), withoutAssets);
}

TEST_F(MeetingCaptureStoreTest, DeletingTakesLinkedRecordsAndTheAssetFolderWhenAsked) {
    MeetingCaptureStore& store = open();
    MeetingAssetStore::Options options;
    options.fileOperations = files_;
    options.baseDirectory = locations_.meetingsDirectory;
    const MeetingAssetStore assets(options);

    const auto addLinked = [&](const QString& title, int createdMinute) {
        // Two real library records surround an id that matches none, so deletion has to pass over
        // a broken link and still reach the record after it.
        MeetingCaptureRecord meeting = makeMeeting(title, createdMinute);
        meeting.setTranscriptRecordIDs({addLibraryRecord(title + QStringLiteral(" you")),
                                        QUuid::createUuid(),
                                        addLibraryRecord(title + QStringLiteral(" remote"))});
        // Called for its effect of creating the meeting's asset folder; the returned path is not
        // needed.
        assets.reserveAssetURL(meeting.id, MeetingAssetKind::microphone, QStringLiteral("wav"));
        return store.addMeeting(meeting);
    };
    const MeetingCaptureRecord full = addLinked(QStringLiteral("Full"), 1);
    const MeetingCaptureRecord keepLinks = addLinked(QStringLiteral("Keep links"), 2);
    const MeetingCaptureRecord noLibrary = addLinked(QStringLiteral("No library"), 3);
    const MeetingCaptureRecord keepFolder = addLinked(QStringLiteral("Keep folder"), 4);
    EXPECT_EQ(history_->records().size(), 8);

    // The last three calls each withhold one thing. full loses records and folder; keepLinks has
    // the flag off and keeps its records; noLibrary has no manager to delete records through;
    // keepFolder has no asset store, so its folder stays.
    store.deleteMeeting(full, history_.get(), &assets, true);
    store.deleteMeeting(keepLinks, history_.get(), &assets, false);
    store.deleteMeeting(noLibrary, nullptr, &assets, true);
    store.deleteMeeting(keepFolder, history_.get(), nullptr, true);

    EXPECT_TRUE(saved().isEmpty());
    EXPECT_TRUE(store.meetings().isEmpty());
    QStringList remaining;
    for (const TranscriptionRecord& record : history_->records()) {
        remaining.append(record.text);
    }
    // Sorted, so the check does not depend on the order in which the manager lists its records.
    remaining.sort();
    EXPECT_EQ(remaining, (QStringList{"Keep links remote", "Keep links you", "No library remote",
                                      "No library you"}));
    const auto folderExists = [&](const MeetingCaptureRecord& meeting) {
        return fs::exists(locations_.meetingsDirectory /
                          UUIDStringSupport::canonicalString(meeting.id).toStdString());
    };
    EXPECT_FALSE(folderExists(full));
    EXPECT_FALSE(folderExists(keepLinks));
    EXPECT_FALSE(folderExists(noLibrary));
    EXPECT_TRUE(folderExists(keepFolder));
}

TEST_F(MeetingCaptureStoreTest, AFolderThatCannotBeRemovedLeavesTheRecordDeleted) {
    MeetingCaptureStore& store = open();
    MeetingAssetStore::Options options;
    options.fileOperations = files_;
    options.baseDirectory = locations_.meetingsDirectory;
    const MeetingAssetStore assets(options);
    const MeetingCaptureRecord meeting = store.addMeeting(makeMeeting(QStringLiteral("Retro"), 1));
    // The reserved path is meeting folder, kind folder, file, so two steps up lead to the
    // meeting's folder.
    const fs::path folder =
        assets.reserveAssetURL(meeting.id, MeetingAssetKind::systemAudio, QStringLiteral("wav"))
            .parent_path()
            .parent_path();
    // Fails for this exact path alone. TearDown does not go through files_, so it can still remove
    // the folder.
    files_->failRemove = [&folder](const fs::path& path) {
        return path == folder;
    };

    const LogCapture log(logCategory);
    store.deleteMeeting(meeting, history_.get(), &assets, true);
    // One message, with a placeholder instead of the path, and the record is gone although its
    // folder stays.
    EXPECT_EQ(messages(log), (QStringList{"Failed to delete meeting assets: <private>"}));
    EXPECT_EQ(log.messages().first().first, QtCriticalMsg);
    EXPECT_FALSE(savedMeeting(meeting.id));
    EXPECT_TRUE(fs::exists(folder));
}

TEST_F(MeetingCaptureStoreTest, OrphanRecoveryRunsLastAndIsCounted) {
    // Saved as recording, so the callback can tell whether interrupted meetings have already been
    // failed when it runs.
    const MeetingCaptureRecord existing =
        makeMeeting(QStringLiteral("Existing"), 1, MeetingCaptureStatus::recording);
    seed({existing});

    const LogCapture log(logCategory);
    fs::path searchedFolder;
    QSet<QUuid> knownIDs;
    QString statusSeen;
    // The callback runs while the store is being constructed, before store_ is assigned, so it has
    // to use the store it is passed.
    open([&](const fs::path& meetingsDirectory, const QSet<QUuid>& existingMeetingIDs,
             MeetingCaptureStore& store) {
        searchedFolder = meetingsDirectory;
        knownIDs = existingMeetingIDs;
        statusSeen = store.meeting(existing.id)->statusRawValue;
        QList<MeetingCaptureRecord> created;
        for (const int number : {2, 3}) {
            created.append(store.addMeeting(
                makeMeeting(QStringLiteral("Recovered"), number, MeetingCaptureStatus::failed)));
        }
        return created;
    });
    EXPECT_EQ(searchedFolder, locations_.meetingsDirectory);
    EXPECT_EQ(knownIDs, (QSet<QUuid>{existing.id}));
    EXPECT_EQ(statusSeen, QStringLiteral("failed"));
    // One seeded and two recovered: what the callback adds is already listed when open() returns.
    EXPECT_EQ(store_->meetings().size(), 3);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().first().first, QtInfoMsg);
    EXPECT_EQ(log.messages().first().second,
              QStringLiteral(
                  "Recovered 2 orphaned meeting asset folder(s) as retryable failed meetings."));

    const LogCapture quiet(logCategory);
    // With nothing recovered there is no message at all, rather than one with a count of 0.
    open([](const fs::path&, const QSet<QUuid>&, MeetingCaptureStore&) {
        return QList<MeetingCaptureRecord>();
    });
    EXPECT_TRUE(quiet.messages().isEmpty());
}

} // namespace meetingCaptureStoreTests
} // namespace
} // namespace velmora
