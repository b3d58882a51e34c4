/*
 * Runs the storage-limit trim against real files in a temporary data folder and checks what was
 * deleted, what was reported and which meeting records still list audio. The fixture makes meeting
 * folders and recordings of 100 bytes each in a known age order, then builds the two stores over
 * those same folders with the caps a test asks for. Both stores share one faulty file layer, so a
 * test can make a single removal or listing fail, while the library manager works through the
 * standard one. The trim itself touches only files; dropping references from meeting records is a
 * second step, driven by the ids the trim returned.
 */
#include "Support/ManualClock.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Meetings/Store/StorageLimitTrim.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"
#include "VelmoraCoreTests/Library/FaultyFileOperations.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Gives nullopt both when the attributes can't be read and when they hold no creation date, so
// callers can't tell the two apart.
std::optional<QDateTime> creationDate(const fs::path& path) {
    const auto attributes = FileOperations::standard()->attributesOfItem(path);
    return attributes ? attributes->creationDate : std::nullopt;
}

// Meeting folders and retained recordings in a temporary data folder, each
// made after the previous one's time stamp, so "oldest first" is the order
// they are made in; the library and its meeting records beside them.
class StorageLimitTrimTest : public testing::Test {
protected:
    // The capture store was built on the library store taken from history_, so it is released
    // first, and both are gone before the temporary folder is deleted.
    void TearDown() override {
        meetings_.reset();
        history_.reset();
    }

    fs::path root() const { return folder_.path().toStdString(); }

    // The folder is named after the canonical form of the id, which is what ties a removed folder
    // back to the id a test holds. Its one file makes it count as 100 bytes against the meeting
    // cap.
    QUuid makeMeetingFolder() {
        const QUuid id = QUuid::createUuid();
        const fs::path meetingFolder =
            locations_.meetingsDirectory / UUIDStringSupport::canonicalString(id).toStdString();
        writeFile(meetingFolder / "microphone" / "take.wav", 100);
        // The wait looks at the folder's own stamp rather than the file's, since whole folders are
        // what the trim orders and removes.
        waitForLaterTimeStamp(meetingFolder);
        return id;
    }
    void makeRecording(const QString& name) {
        const fs::path file = locations_.retainedRecordingsDirectory / name.toStdString();
        writeFile(file, 100);
        waitForLaterTimeStamp(file);
    }
    // One byte is enough to create the file; resize_file then sets the exact length. The size is
    // cast to unsigned, so it must not be negative.
    static void writeFile(const fs::path& file, qint64 size) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).put('x');
        fs::resize_file(file, std::uintmax_t(size));
    }
    // Keeps creating a probe file until its creation date is later than that of the item just
    // made. Without this, two items made within one tick of the file system's clock would share a
    // stamp and their age order would be undefined.
    void waitForLaterTimeStamp(const fs::path& made) const {
        const std::optional<QDateTime> madeAt = creationDate(made);
        const fs::path probe = root() / "probe";
        for (;;) {
            std::ofstream(probe).put('p');
            const std::optional<QDateTime> now = creationDate(probe);
            // Removing the probe makes the next round create a new file; rewriting an existing one
            // could keep its old creation date and loop forever.
            fs::remove(probe);
            // If either date is unavailable there is nothing to compare, so the wait ends at once
            // and gives no promise about order.
            if (!madeAt || !now || *now > *madeAt) {
                return;
            }
        }
    }

    // The cap is captured by value because the store keeps the callback after this function has
    // returned; nullopt means no limit.
    std::shared_ptr<RetainedRecordingStore> recordings(std::optional<qint64> cap) const {
        return std::make_shared<RetainedRecordingStore>(
            files_, locations_.retainedRecordingsDirectory, [cap] { return cap; });
    }
    MeetingAssetStore meetingAssets(std::optional<qint64> cap) const {
        MeetingAssetStore::Options options;
        options.fileOperations = files_;
        options.baseDirectory = locations_.meetingsDirectory;
        options.maxTotalSizeBytes = cap;
        return MeetingAssetStore(std::move(options));
    }

    // The history manager comes first because its library store is handed to the capture store.
    // Its recordings are left uncapped, so the only caps at work are those a test passes to the
    // trim. The returned reference holds until TearDown or another call replaces the store.
    MeetingCaptureStore& openMeetings() {
        TranscriptionHistoryManager::Dependencies library{.clock = clock_};
        library.fileOperations = FileOperations::standard();
        library.retainedRecordingStore = recordings(std::nullopt);
        library.dataLocations = locations_;
        library.learnCorrection = [](const QString&, const QString&) {
        };
        history_ = std::make_unique<TranscriptionHistoryManager>(std::move(library));
        MeetingCaptureStore::Dependencies dependencies{.clock = clock_};
        dependencies.store = history_->libraryStore();
        meetings_ = std::make_unique<MeetingCaptureStore>(std::move(dependencies));
        return *meetings_;
    }
    // A meeting record whose audio lies in the meeting's folder.
    void addMeetingRecord(MeetingCaptureStore& store, const QUuid& id) const {
        const QDateTime created(QDate(2026, 3, 3), QTime(9, 0), QTimeZone::utc());
        MeetingCaptureRecord record = MeetingCaptureRecord::make(
            QStringLiteral("Stand-up"), created, created, std::nullopt, MeetingCaptureStatus::ready,
            std::nullopt, QStringLiteral("microphone"), std::nullopt);
        // The record must carry the folder's id, not one of its own, or the ids reported by the
        // trim would match no meeting when references are pruned.
        record.id = id;
        const fs::path audio = locations_.meetingsDirectory /
                               UUIDStringSupport::canonicalString(id).toStdString() / "microphone" /
                               "take.wav";
        record.setAssets(
            {MeetingAsset{QUuid::createUuid(), MeetingAssetKind::microphone,
                          QString::fromStdString(audio.string()), std::nullopt, created}});
        store.addMeeting(record);
    }
    // Reads back through the library store rather than the capture store. A missing record gives
    // false just as an empty asset list does.
    bool hasAssets(const QUuid& id) const {
        const std::optional<MeetingCaptureRecord> stored = history_->libraryStore()->meeting(id);
        return stored && !stored->assets().isEmpty();
    }

    // Declared ahead of locations_, whose initializer reads this path; members are also destroyed
    // in reverse, so the folder outlives the objects that use it.
    QTemporaryDir folder_;
    VelmoraDataLocations locations_ =
        VelmoraDataLocations::make(folder_.path().toStdString(), FileOperations::standard());
    // Shared by both stores, so a failure rule set here after or before they are built applies to
    // each of them.
    std::shared_ptr<test::FaultyFileOperations> files_ =
        std::make_shared<test::FaultyFileOperations>();
    dantrel::test::ManualClock clock_;
    std::unique_ptr<TranscriptionHistoryManager> history_;
    std::unique_ptr<MeetingCaptureStore> meetings_;
};

TEST_F(StorageLimitTrimTest, TheCountsSayWhatEachStoreRemoved) {
    struct Case {
        const char* name;
        std::optional<qint64> recordingCap;
        std::optional<qint64> meetingCap;
        qsizetype recordingsRemoved;
        qsizetype meetingsRemoved;
        QString status;
    };
    // Each case starts with 200 bytes of meetings and 300 of recordings. A meeting cap of 150
    // removes one folder and leaves 100; a cap of 50 removes both, as even one is too large. A
    // recording cap of 150 goes from 300 to 200 to 100, so two files are removed.
    const Case cases[] = {
        {"both unlimited", std::nullopt, std::nullopt, 0, 0,
         "Storage limits applied. No cleanup was needed."},
        {"both under their caps", 1000, 1000, 0, 0,
         "Storage limits applied. No cleanup was needed."},
        {"one meeting folder only", std::nullopt, 150, 0, 1,
         "Trimmed 1 meeting folders and 0 retained recordings."},
        {"both over", 150, 50, 2, 2, "Trimmed 2 meeting folders and 2 retained recordings."},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Survivors of the previous case would count against this one's caps and change the
        // expected numbers.
        fs::remove_all(locations_.meetingsDirectory);
        fs::remove_all(locations_.retainedRecordingsDirectory);
        const QUuid older = makeMeetingFolder();
        makeMeetingFolder();
        for (const char* name : {"A.wav", "B.wav", "C.wav"}) {
            makeRecording(QString::fromLatin1(name));
        }
        const StorageLimitTrim trim =
            StorageLimitTrim::run(*recordings(each.recordingCap), meetingAssets(each.meetingCap));
        EXPECT_EQ(trim.removedRecordingIDs.size(), each.recordingsRemoved);
        EXPECT_EQ(trim.removedMeetingIDs.size(), each.meetingsRemoved);
        // front() needs a non-empty list, hence the guard; the older folder must be the first to
        // go.
        if (each.meetingsRemoved > 0) {
            EXPECT_EQ(trim.removedMeetingIDs.front(), older);
        }
        EXPECT_EQ(trim.statusMessage(), each.status);
    }
}

TEST_F(StorageLimitTrimTest, AMeetingPassThatStopsStillCountsAndUnlinksWhatItRemoved) {
    const QUuid removed = makeMeetingFolder();
    const QUuid stuck = makeMeetingFolder();
    makeRecording(QStringLiteral("A.wav"));
    // Only the last path component is compared, so removing the folder itself fails while other
    // paths go through. The lambda owns its copy of the name.
    files_->failRemove =
        [name = UUIDStringSupport::canonicalString(stuck).toStdString()](const fs::path& path) {
            return path.filename() == name;
        };
    MeetingCaptureStore& store = openMeetings();
    addMeetingRecord(store, removed);
    addMeetingRecord(store, stuck);

    // With a cap of 50 neither 100-byte folder may stay. The older one is deleted, the next
    // removal fails, and the recordings are still trimmed.
    const StorageLimitTrim trim = StorageLimitTrim::run(*recordings(50), meetingAssets(50));
    EXPECT_EQ(trim.removedMeetingIDs, QList<QUuid>{removed});
    EXPECT_EQ(trim.removedRecordingIDs, QStringList{QStringLiteral("A.wav")});
    EXPECT_EQ(trim.statusMessage(), "Trimmed 1 meeting folders and 1 retained recordings.");

    // run was given only the two file stores, so the records are updated here, using the ids of
    // the folders that were really removed.
    trim.pruneMeetingReferences(store);
    // No meeting points at audio that is gone; the folder left in place keeps
    // its meeting's references.
    EXPECT_FALSE(hasAssets(removed));
    EXPECT_TRUE(hasAssets(stuck));
    EXPECT_FALSE(fs::exists(locations_.meetingsDirectory /
                            UUIDStringSupport::canonicalString(removed).toStdString()));
}

TEST_F(StorageLimitTrimTest, AnUnreadableMeetingsFolderRemovesNoMeetingButKeepsTheRecordingTrim) {
    makeMeetingFolder();
    makeRecording(QStringLiteral("A.wav"));
    makeRecording(QStringLiteral("B.wav"));
    // Only listing the meetings folder itself fails; the recordings folder can still be read.
    files_->failList = [base = locations_.meetingsDirectory](const fs::path& path) {
        return path == base;
    };
    // A cap of 10 would remove the 100-byte meeting folder if it could be listed. The recordings
    // total 200, so dropping A.wav brings them to 100, under 150, and B.wav stays.
    const StorageLimitTrim trim = StorageLimitTrim::run(*recordings(150), meetingAssets(10));
    EXPECT_TRUE(trim.removedMeetingIDs.isEmpty());
    EXPECT_EQ(trim.removedRecordingIDs, QStringList{QStringLiteral("A.wav")});
    EXPECT_FALSE(fs::exists(locations_.retainedRecordingsDirectory / "A.wav"));
}

} // namespace
} // namespace velmora
