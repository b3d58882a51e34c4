/*
 * Checks how meetings are rebuilt from asset folders that have no record. A scan turns folders
 * into candidates, recovery saves these as failed meetings, a selection picks the ones that can be
 * retried, and a batch retry processes them. Files get set modification times, because a rebuilt
 * meeting's start, end, title and place in the order derive from them. Each rebuilt meeting takes
 * its folder's id, which keeps a second run from adding it again. Snapshots before and after show
 * that recovery leaves the folders alone.
 */
#include "Support/LogCapture.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Meetings/Store/MeetingRecoverySupport.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"
#include "VelmoraCoreTests/Library/FaultyFileOperations.h"
#include "VelmoraCoreTests/Meetings/MeetingLibraryFixture.h"
#include "VelmoraCoreTests/Meetings/MeetingProviderFixture.h"
#include "VelmoraCoreTests/Meetings/ScriptedTrackEngine.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using dantrel::test::LogCapture;
using dantrel::test::runTask;

QString folderName(const QUuid& id) {
    return UUIDStringSupport::canonicalString(id);
}

// Keeps order and duplicates, so comparing the result with a list checks the sorting too.
QList<QUuid> idsOf(const QList<OrphanedMeetingRecoveryCandidate>& candidates) {
    QList<QUuid> ids;
    for (const OrphanedMeetingRecoveryCandidate& candidate : candidates) {
        ids.append(candidate.meetingID);
    }
    return ids;
}

QList<QUuid> idsOf(const QList<MeetingCaptureRecord>& meetings) {
    QList<QUuid> ids;
    for (const MeetingCaptureRecord& meeting : meetings) {
        ids.append(meeting.id);
    }
    return ids;
}

// Every item under a folder with its size and modification time, to prove
// that nothing was written, moved or deleted.
std::map<fs::path, std::pair<std::uintmax_t, fs::file_time_type>> snapshot(const fs::path& root) {
    std::map<fs::path, std::pair<std::uintmax_t, fs::file_time_type>> items;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        // A size is meaningful for regular files, so a folder is entered with 0. Its modification
        // time still gives away an entry added to it or removed from it.
        const std::uintmax_t size = entry.is_regular_file() ? entry.file_size() : 0;
        items[entry.path()] = {size, fs::last_write_time(entry.path())};
    }
    return items;
}

// The real file system as seen where files carry no birth time: an item's
// creation date is its modification time, which the tests set, so file
// order does not hang on the clock's resolution.
class ModificationDatedFileOperations final : public FileOperations {
public:
    std::optional<QList<DirectoryEntry>>
    contentsOfDirectory(const std::filesystem::path& folder) const override {
        // A folder that cannot be listed stays an empty optional, so a failure is not mistaken for
        // a folder without entries.
        std::optional<QList<DirectoryEntry>> entries = FileOperations::contentsOfDirectory(folder);
        if (entries) {
            for (DirectoryEntry& entry : *entries) {
                // With no creation date, the modification time is used. Real birth times would lie
                // moments apart whatever minute a test had set.
                entry.creationDate.reset();
            }
        }
        return entries;
    }
};

// Orphaned meeting folders in the test process's own meetings folder (under
// its temporary data home); each file's time is set by the test.
class MeetingRecoverySupportTest : public test::MeetingLibraryFixture {
protected:
    fs::path meetingsDirectory() const { return locations_.meetingsDirectory; }
    fs::path meetingFolder(const QUuid& id) const {
        return meetingsDirectory() / folderName(id).toStdString();
    }
    // A file of that many bytes at folder/relative, modified that many
    // minutes after a fixed start.
    fs::path writeFile(const fs::path& folder, const fs::path& relative, std::size_t bytes,
                       int minute = 0) const {
        const fs::path file = folder / relative;
        fs::create_directories(file.parent_path());
        // The stream is a temporary that closes at the end of this statement. The time has to be
        // set after that, since a later flush would overwrite it.
        std::ofstream(file, std::ios::binary) << std::string(bytes, 'a');
        fs::last_write_time(file, start_ + std::chrono::minutes(minute));
        return file;
    }
    // The date a file modified at that minute reads as.
    QDateTime dateAt(int minute) const {
        // The file clock may count from another epoch than the system clock, so the time is
        // converted first and then cut to the milliseconds that QDateTime holds.
        return QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(
                fs::file_time_type::clock::to_sys(start_ + std::chrono::minutes(minute))
                    .time_since_epoch())
                .count(),
            QTimeZone::utc());
    }

    // A fixed language and time zone give the same titles on each machine. Berlin is an hour ahead
    // of UTC on the dates used, so a title left in UTC would be noticed.
    LocalizedDateFormatter formatter_{QLocale(QLocale::English, QLocale::UnitedStates),
                                      QTimeZone("Europe/Berlin")};
    // 2026-03-02 09:00 UTC.
    const fs::file_time_type start_ = fs::file_time_type::clock::from_sys(
        std::chrono::sys_seconds(std::chrono::seconds(1772442000)));
    ModificationDatedFileOperations files_;
};

TEST_F(MeetingRecoverySupportTest, OnlyUUIDFoldersWithoutARecordAndWithAudioAreCandidates) {
    const QUuid live = QUuid::createUuid();
    const QUuid known = QUuid::createUuid();
    const QUuid emptyKinds = QUuid::createUuid();
    const QUuid strayFiles = QUuid::createUuid();
    const QUuid imported = QUuid::createUuid();
    const QUuid mixed = QUuid::createUuid();

    // Names and times run against each other: b.caf is from minute 1 and a.caf from minute 2, so
    // sorting by name would give the wrong order.
    const fs::path secondMicrophone = writeFile(meetingFolder(live), "microphone/b.caf", 10, 1);
    const fs::path firstMicrophone = writeFile(meetingFolder(live), "microphone/a.caf", 20, 2);
    const fs::path system = writeFile(meetingFolder(live), "systemAudio/s.caf", 300, 0);
    // A hidden file is not an asset; counting it would make the total 335 bytes instead of 330.
    writeFile(meetingFolder(live), "microphone/.partial", 5);
    // Has audio like the live folder, but its id is passed to the scan as known.
    writeFile(meetingFolder(known), "microphone/m.caf", 10);
    // Audio in a folder whose name is no UUID, then a plain file whose name is one. Neither is a
    // meeting folder.
    writeFile(meetingsDirectory() / "notes", "microphone/m.caf", 10);
    writeFile(meetingsDirectory(), folderName(QUuid::createUuid()).toStdString(), 10);
    // Kind folders without files in them do not make a candidate.
    for (const char* kind : {"microphone", "systemAudio", "importedFile", "mixedOutput"}) {
        fs::create_directories(meetingFolder(emptyKinds) / kind);
    }
    // Audio lying directly in the meeting folder, or under a name that is no known kind, does not
    // count.
    writeFile(meetingFolder(strayFiles), "m.caf", 10);
    writeFile(meetingFolder(strayFiles), "other/m.caf", 10);
    const fs::path importedFile =
        writeFile(meetingFolder(imported), "importedFile/Call.m4a", 7, 10);
    // An empty file is still an asset, so this folder is a candidate with a total size of 0.
    writeFile(meetingFolder(mixed), "mixedOutput/mix.caf", 0, 20);

    const QList<OrphanedMeetingRecoveryCandidate> candidates =
        MeetingRecoverySupport::findOrphanedMeetingCandidates(meetingsDirectory(), {known}, files_);

    EXPECT_EQ(idsOf(candidates), (QList<QUuid>{live, imported, mixed}));
    ASSERT_EQ(candidates.size(), 3);
    const OrphanedMeetingRecoveryCandidate& first = candidates[0];
    EXPECT_EQ(first.directoryURL, meetingFolder(live));
    QStringList files;
    QStringList names;
    for (const MeetingAsset& asset : first.assets) {
        files.append(asset.identifier);
        names.append(asset.displayName.value_or(QString()));
    }
    EXPECT_EQ(files, (QStringList{QString::fromStdString(secondMicrophone.string()),
                                  QString::fromStdString(firstMicrophone.string()),
                                  QString::fromStdString(system.string())}));
    EXPECT_EQ(names, (QStringList{"Microphone", "Microphone", "Remote/System"}));
    EXPECT_EQ(first.assets[2].kind, MeetingAssetKind::systemAudio);
    EXPECT_EQ(first.totalSizeBytes, 330);
    // Microphone files come first whatever their times; the system file is
    // the earliest.
    EXPECT_EQ(first.assets[0].createdAt, dateAt(1));
    EXPECT_EQ(first.startedAt, dateAt(0));
    // The end is the time of the latest file, a.caf at minute 2.
    EXPECT_EQ(first.endedAt, dateAt(2));
    // Tests set times on files, not on folders, so no exact value can be expected for the folder's
    // date.
    EXPECT_TRUE(first.createdAt.isValid());

    EXPECT_EQ(candidates[1].assets.size(), 1);
    // An imported file is shown under its own name, while the other kinds here get a fixed label.
    EXPECT_EQ(candidates[1].assets[0].displayName, "Call.m4a");
    EXPECT_EQ(candidates[1].assets[0].identifier, QString::fromStdString(importedFile.string()));
    EXPECT_EQ(candidates[2].assets[0].displayName, "Mixed Output");
    EXPECT_EQ(candidates[2].totalSizeBytes, 0);
}

TEST_F(MeetingRecoverySupportTest, CandidatesAreSortedByTheirEarliestFile) {
    QList<QUuid> created;
    for (int index = 0; index < 4; ++index) {
        created.append(QUuid::createUuid());
    }
    // Folder by folder in reverse, each with its start at 10, 20, 30, 40.
    for (int index = 3; index >= 0; --index) {
        // Written latest first, so the order in which the folders are made is not the expected
        // one.
        writeFile(meetingFolder(created[index]), "systemAudio/s.caf", 1, 10 * (index + 1));
    }
    // An earlier file of another kind moves a start; a later one does not.
    writeFile(meetingFolder(created[3]), "importedFile/early.m4a", 1, 5);
    // The starts are now 10, 20, 30 and 5, which puts the last folder first. Going by the latest
    // file instead would send the first folder, at minute 50, to the end.
    writeFile(meetingFolder(created[0]), "microphone/m.caf", 1, 50);

    EXPECT_EQ(idsOf(MeetingRecoverySupport::findOrphanedMeetingCandidates(meetingsDirectory(), {},
                                                                          files_)),
              (QList<QUuid>{created[3], created[0], created[1], created[2]}));
    // A meetings folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(MeetingRecoverySupport::findOrphanedMeetingCandidates(
                    meetingsDirectory() / "missing", {}, files_)
                    .isEmpty());
}

TEST_F(MeetingRecoverySupportTest, TheScanNeverFollowsLinksOutOfTheMeetingsFolder) {
    const QTemporaryDir outside;
    const fs::path elsewhere = outside.path().toStdString();
    // Laid out like a meeting folder with audio, so following the link made below would produce a
    // candidate.
    writeFile(elsewhere, "microphone/private.caf", 10);
    const fs::path secret = writeFile(elsewhere, "secret.caf", 10);

    const QUuid linkedMeeting = QUuid::createUuid();
    // A link can be made only in a folder that exists, and nothing has created this one yet.
    fs::create_directories(meetingsDirectory());
    fs::create_directory_symlink(elsewhere, meetingFolder(linkedMeeting));

    const QUuid linkedKind = QUuid::createUuid();
    fs::create_directories(meetingFolder(linkedKind));
    // The same escape one level down: a kind folder that is a link, and below it a single linked
    // file beside a real one.
    fs::create_directory_symlink(elsewhere / "microphone",
                                 meetingFolder(linkedKind) / "microphone");
    const fs::path kept = writeFile(meetingFolder(linkedKind), "systemAudio/s.caf", 10);
    fs::create_symlink(secret, meetingFolder(linkedKind) / "systemAudio" / "link.caf");

    const QList<OrphanedMeetingRecoveryCandidate> candidates =
        MeetingRecoverySupport::findOrphanedMeetingCandidates(meetingsDirectory(), {}, files_);

    ASSERT_EQ(idsOf(candidates), (QList<QUuid>{linkedKind}));
    // Links are left out one by one, so the folder remains a candidate through its one real file.
    ASSERT_EQ(candidates[0].assets.size(), 1);
    EXPECT_EQ(candidates[0].assets[0].identifier, QString::fromStdString(kept.string()));
}

TEST_F(MeetingRecoverySupportTest, UnreadableKindFoldersAreSkippedAndDatelessFilesTakeNow) {
    const QUuid id = QUuid::createUuid();
    writeFile(meetingFolder(id), "microphone/m.caf", 10);
    const fs::path system = writeFile(meetingFolder(id), "systemAudio/s.caf", 20);
    test::FaultyFileOperations faulty;
    // Listing the microphone folder fails, which must cost that folder's files alone: the meeting
    // is still found through systemAudio, with 20 bytes instead of 30.
    faulty.failList = test::FaultyFileOperations::named("microphone");
    // Applies to each path, so neither the files nor the meeting folder have a date to go by.
    faulty.dropDates = [](const fs::path&) {
        return true;
    };

    // The fallback reads the real clock, so it can be checked only against times taken before and
    // after the scan.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QList<OrphanedMeetingRecoveryCandidate> candidates =
        MeetingRecoverySupport::findOrphanedMeetingCandidates(meetingsDirectory(), {}, faulty);
    const QDateTime after = QDateTime::currentDateTimeUtc();

    ASSERT_EQ(candidates.size(), 1);
    ASSERT_EQ(candidates[0].assets.size(), 1);
    EXPECT_EQ(candidates[0].assets[0].identifier, QString::fromStdString(system.string()));
    EXPECT_EQ(candidates[0].totalSizeBytes, 20);
    const QDateTime stamp = candidates[0].startedAt;
    EXPECT_TRUE(before <= stamp && stamp <= after);
    // Without dates of its own, the folder takes its earliest file's.
    EXPECT_EQ(candidates[0].createdAt, stamp);
}

TEST_F(MeetingRecoverySupportTest, RecoveredMeetingsAreFailedAndBelongToTheirFolders) {
    MeetingCaptureStore& store = openStore();
    const QUuid live = QUuid::createUuid();
    const QUuid imported = QUuid::createUuid();
    const QUuid mixed = QUuid::createUuid();
    // The system track starts before the microphone track, yet the microphone must come first in
    // the source text and in the asset list.
    writeFile(meetingFolder(live), "systemAudio/s.caf", 10, 1);
    writeFile(meetingFolder(live), "microphone/m.caf", 10, 2);
    writeFile(meetingFolder(imported), "importedFile/call.m4a", 10, 3);
    writeFile(meetingFolder(mixed), "mixedOutput/mix.caf", 10, 4);
    // Taken before the scan, so the comparison at the end covers scanning as well as recovery.
    const auto before = snapshot(meetingsDirectory());

    const QList<OrphanedMeetingRecoveryCandidate> candidates =
        MeetingRecoverySupport::findOrphanedMeetingCandidates(meetingsDirectory(), {}, files_);
    const QList<MeetingCaptureRecord> recovered =
        MeetingRecoverySupport::recover(candidates, store, formatter_);

    EXPECT_EQ(idsOf(recovered), (QList<QUuid>{live, imported, mixed}));
    const QStringList sources{"microphone+systemAudio", "importedFile", "mixedOutput"};
    // Started 09:01, 09:03 and 09:04 UTC, shown in Berlin time.
    const QStringList titles{
        QStringLiteral("Recovered live meeting Mar 2, 2026, 10:01\u202FAM"),
        QStringLiteral("Recovered live meeting Mar 2, 2026, 10:03\u202FAM"),
        QStringLiteral("Recovered live meeting Mar 2, 2026, 10:04\u202FAM"),
    };
    for (qsizetype index = 0; index < recovered.size(); ++index) {
        // Looked up in the library instead of taken from the returned list, so this checks what
        // was saved.
        const MeetingCaptureRecord saved = library_->meeting(recovered[index].id).value();
        const OrphanedMeetingRecoveryCandidate& candidate = candidates[index];
        EXPECT_EQ(saved, recovered[index]);
        EXPECT_EQ(saved.title, titles[index]);
        EXPECT_EQ(saved.statusRawValue, "failed");
        EXPECT_EQ(saved.failureReason, MeetingRecoverySupport::recoveredFailureReason);
        EXPECT_EQ(saved.sourceConfiguration, sources[index]);
        EXPECT_EQ(saved.createdAt, candidate.createdAt);
        EXPECT_EQ(saved.startedAt, candidate.startedAt);
        EXPECT_EQ(saved.endedAt, candidate.endedAt);
        EXPECT_EQ(saved.templateIdString, std::nullopt);
        EXPECT_EQ(saved.assets(), candidate.assets);
        // Recovery does not transcribe anything; that is left to a retry.
        EXPECT_TRUE(saved.transcriptArtifacts().isEmpty());
        EXPECT_TRUE(saved.searchableText.startsWith(saved.title));
    }
    // Rebuilt meetings are later recognised by this exact text, so a new wording would no longer
    // match those already saved. Checking the length catches an accidental edit.
    EXPECT_EQ(MeetingRecoverySupport::recoveredFailureReason.size(), 94);
    EXPECT_EQ(recovered[0].assets()[0].kind, MeetingAssetKind::microphone);

    // A second rebuild of the same candidates finds their meetings.
    EXPECT_TRUE(MeetingRecoverySupport::recover(candidates, store, formatter_).isEmpty());
    EXPECT_EQ(store.meetings().size(), 3);
    EXPECT_EQ(snapshot(meetingsDirectory()), before);
}

TEST_F(MeetingRecoverySupportTest, StartingTheStoreRecoversOrphansOnce) {
    const QUuid orphan = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    writeFile(meetingFolder(orphan), "microphone/m.caf", 10);
    writeFile(meetingFolder(other), "importedFile/call.m4a", 10);
    const auto before = snapshot(meetingsDirectory());
    const QString storeCategory = QStringLiteral("com.dantrel.MeetingCaptureStore");

    {
        // Scoped, so this capture ends before the second start gets its own.
        const LogCapture log(storeCategory);
        openStore(MeetingRecoverySupport::orphanedAssetRecovery(FileOperations::standard()));
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_EQ(log.messages()[0].first, QtInfoMsg);
        EXPECT_EQ(log.messages()[0].second,
                  "Recovered 2 orphaned meeting asset folder(s) as retryable failed meetings.");
    }
    EXPECT_EQ(store_->meetings().size(), 2);

    const LogCapture log(storeCategory);
    // Both folders now have records under their ids, so this start finds no orphans and logs
    // nothing.
    openStore(MeetingRecoverySupport::orphanedAssetRecovery(FileOperations::standard()));
    EXPECT_TRUE(log.messages().isEmpty());
    EXPECT_EQ(store_->meetings().size(), 2);
    EXPECT_EQ(store_->meeting(orphan)->failureReason,
              MeetingRecoverySupport::recoveredFailureReason);
    EXPECT_EQ(snapshot(meetingsDirectory()), before);
}

TEST_F(MeetingRecoverySupportTest, TheBatchSelectionKeepsRetryableRebuiltMeetingsOldestFirst) {
    MeetingCaptureStore& store = openStore();
    const QUuid older = QUuid::createUuid();
    const QUuid silent = QUuid::createUuid();
    const QUuid mixedOnly = QUuid::createUuid();
    const QUuid newer = QUuid::createUuid();
    // Sizes of 100, 0 and 40 bytes let the size limit below tell the meetings apart, and the
    // minutes fix their order.
    writeFile(meetingFolder(older), "microphone/m.caf", 100, 1);
    writeFile(meetingFolder(silent), "microphone/m.caf", 0, 2);
    // Rebuilt like the others, but mixed output alone does not make a meeting retryable.
    writeFile(meetingFolder(mixedOnly), "mixedOutput/mix.caf", 10, 3);
    writeFile(meetingFolder(newer), "importedFile/call.m4a", 40, 4);
    MeetingRecoverySupport::recover(
        MeetingRecoverySupport::findOrphanedMeetingCandidates(meetingsDirectory(), {}, files_),
        store, formatter_);

    // A full copy of a retryable meeting whose reason lacks its last character, so nothing but the
    // reason keeps it out.
    MeetingCaptureRecord lookalike = store.meeting(newer).value();
    lookalike.id = QUuid::createUuid();
    lookalike.failureReason = MeetingRecoverySupport::recoveredFailureReason.chopped(1);
    store.addMeeting(lookalike);
    MeetingCaptureRecord unreadable = store.meeting(older).value();
    unreadable.id = QUuid::createUuid();
    // Broken JSON. The failure reason is right, so it is the unreadable asset list that must keep
    // this meeting out.
    unreadable.assetsStorage = QByteArray("[{");
    store.addMeeting(unreadable);

    // The store lists newest first; the selection turns that around.
    const QList<MeetingCaptureRecord> meetings = store.meetings();
    // The same list of meetings goes into each call, so different results come from the arguments
    // or from the files on disk.
    const auto select = [&](std::optional<QSet<QUuid>> ids, std::optional<qint64> limit) {
        return idsOf(
            MeetingRecoverySupport::retryableRecoveredMeetings(meetings, ids, limit, files_));
    };
    // silent is included although its file is empty: the file has to exist, not to have content.
    EXPECT_EQ(select(std::nullopt, std::nullopt), (QList<QUuid>{older, silent, newer}));
    // An empty set selects nothing, unlike a missing set, which applies no filter.
    EXPECT_EQ(select(QSet<QUuid>{}, std::nullopt), QList<QUuid>());
    // Naming a meeting does not override the other conditions, so of these three just newer is
    // left.
    EXPECT_EQ(select(QSet<QUuid>{newer, mixedOnly, lookalike.id}, std::nullopt),
              QList<QUuid>{newer});
    // The limit is inclusive: 0 admits the empty file, and 40 admits newer with its 40 bytes but
    // not older with 100.
    EXPECT_EQ(select(std::nullopt, 0), QList<QUuid>{silent});
    EXPECT_EQ(select(std::nullopt, 40), (QList<QUuid>{silent, newer}));

    // The record still lists this asset, so losing newer shows that the selection looks for the
    // files on disk each time.
    fs::remove(meetingFolder(newer) / "importedFile" / "call.m4a");
    EXPECT_EQ(select(std::nullopt, std::nullopt), (QList<QUuid>{older, silent}));
}

TEST_F(MeetingRecoverySupportTest, TheBatchRetryProcessesMeetingsInTheGivenOrder) {
    test::ScriptedTrackEngine engine;
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    const QUuid mixedOnly = QUuid::createUuid();
    // The tracks differ in length so that the calls can be told apart later. They must be in place
    // before the store opens, because the folders are recovered at that point.
    engine.track(meetingFolder(first) / "microphone" / "m.wav", 1.0,
                 {QStringLiteral("We decided to ship on Monday.")});
    engine.track(meetingFolder(first) / "systemAudio" / "s.wav", 1.5,
                 {QStringLiteral("Please send the contract.")});
    // Text of whitespace alone counts as no transcript, so this meeting is expected to fail.
    engine.track(meetingFolder(second) / "microphone" / "m.wav", 2.0, {QStringLiteral(" ")});
    writeFile(meetingFolder(mixedOnly), "mixedOutput/mix.caf", 10);
    MeetingCaptureStore& store =
        openStore(MeetingRecoverySupport::orphanedAssetRecovery(FileOperations::standard()));
    ASSERT_EQ(store.meetings().size(), 3);

    test::MeetingProviderFixture provider;
    // An unknown id and a meeting with mixed output alone stand between the two that can be
    // processed. Both must be skipped without ending the batch.
    runTask(MeetingRecoverySupport::retryProcessing(
        {second, QUuid::createUuid(), mixedOnly, first}, store, engine.coordinator(),
        MeetingSummarizationPipeline(provider.client(), provider.consent),
        MeetingEntityExtractionPipeline(provider.consent, provider.client()),
        {.language = QStringLiteral("en"),
         .backendDisplayName = QStringLiteral("Local (whisper.cpp)"),
         .modelName = QStringLiteral("ggml-base"),
         .processingOptions = {}},
        FileOperations::standard()));

    // Calls show as track lengths in tenths of a second: 2.0 s for second, then 1.0 s and 1.5 s
    // for first. The two skipped ids add no call.
    EXPECT_EQ(engine.calls(), (QList<int>{20, 10, 15}));
    // No two transcriptions overlap, neither across meetings nor for the two tracks of first.
    EXPECT_EQ(engine.maxInFlight(), 1);
    const MeetingCaptureRecord processed = store.meeting(first).value();
    EXPECT_EQ(processed.statusRawValue, "ready");
    EXPECT_EQ(processed.failureReason, std::nullopt);
    // One transcript for each track, but a single summary for the meeting.
    EXPECT_EQ(processed.transcriptArtifacts().size(), 2);
    EXPECT_EQ(processed.summaryArtifacts().size(), 1);
    const MeetingCaptureRecord silent = store.meeting(second).value();
    // second ran before first, so its failure did not stop the batch.
    EXPECT_EQ(silent.statusRawValue, "failed");
    EXPECT_EQ(silent.failureReason,
              QStringLiteral("Dantrel couldn't transcribe either live meeting track."));
    // Still has the reason given at recovery, so it was passed over rather than tried and failed.
    const MeetingCaptureRecord untouched = store.meeting(mixedOnly).value();
    EXPECT_EQ(untouched.failureReason, MeetingRecoverySupport::recoveredFailureReason);
    // A retried meeting, whatever came of it, is no longer a rebuilt one.
    EXPECT_EQ(idsOf(MeetingRecoverySupport::retryableRecoveredMeetings(
                  store.meetings(), std::nullopt, std::nullopt, files_)),
              QList<QUuid>());
}

} // namespace
} // namespace velmora
