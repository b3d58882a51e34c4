/*
 * Tests the store that keeps copies of recordings and deletes the oldest ones once their total
 * size exceeds a cap. The fixture gives the store a real temporary folder, file operations whose
 * creation dates and delete failures the test controls, and a callback that supplies the cap.
 * Tests fill the folder directly or through retainRecording, set the cap, and check which names
 * enforceStorageLimit returns and which files remain. Some also capture the log, since failed
 * deletions are reported there and not thrown.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCoreTests/Library/FaultyFileOperations.h"

#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using dantrel::test::LogCapture;

// The real file system with creation dates chosen by the test: a name
// mapped to none has no creation date.
class DatedFileOperations final : public FileOperations {
public:
    // Keyed by bare file name. A name that is not in the map keeps the date the file system
    // reports, which differs from a name mapped to none.
    QHash<QString, std::optional<QDateTime>> creationDates;
    test::FaultyFileOperations::Rule failRemove;

    // Throws before touching the disk, so a file whose deletion is refused is still there
    // afterwards. With no rule set, removal works as usual.
    void removeItem(const fs::path& path) const override {
        if (failRemove && failRemove(path)) {
            throw PlatformError(QStringLiteral("POSIX"), EACCES,
                                QStringLiteral("Injected failure"));
        }
        FileOperations::removeItem(path);
    }
    std::optional<QList<DirectoryEntry>>
    contentsOfDirectory(const fs::path& folder) const override {
        // An empty optional from the base class is passed on unchanged, so the store sees a
        // missing folder just as it would with the real operations.
        std::optional<QList<DirectoryEntry>> entries = FileOperations::contentsOfDirectory(folder);
        if (entries) {
            for (DirectoryEntry& entry : *entries) {
                const QString name = QString::fromStdString(entry.path.filename().string());
                if (creationDates.contains(name)) {
                    entry.creationDate = creationDates.value(name);
                }
            }
        }
        return entries;
    }
};

QDateTime day(int number) {
    return QDateTime(QDate(2024, 1, number), QTime(12, 0), QTimeZone::utc());
}

// The members depend on their order: base_ needs folder_, and store_ needs files_, base_ and the
// cap callback. The store shares files_ with the test, so dates and failure rules set later still
// reach it.
class RetainedRecordingStoreTest : public testing::Test {
protected:
    QTemporaryDir folder_;
    fs::path base_ = fs::path(folder_.path().toStdString()) / "Dantrel" / "RetainedRecordings";
    std::shared_ptr<DatedFileOperations> files_ = std::make_shared<DatedFileOperations>();
    std::optional<qint64> cap_;
    // The callback reads cap_ at the time of the call, so a test can change the cap between two
    // calls on the same store.
    RetainedRecordingStore store_{files_, base_, [this] {
                                      return cap_;
                                  }};

    // Writes next to the retained folder and not inside it, so source files do not add to the
    // store's disk usage.
    fs::path source(const char* name, std::size_t bytes) const {
        const fs::path path = fs::path(folder_.path().toStdString()) / name;
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'a');
        return path;
    }
    // Bypasses the store, so a file gets a known name and date and no pruning runs while the
    // folder is being filled.
    void putInFolder(const char* name, std::size_t bytes, std::optional<QDateTime> created) {
        fs::create_directories(base_);
        std::ofstream(base_ / name, std::ios::binary) << std::string(bytes, 'a');
        files_->creationDates.insert(QString::fromLatin1(name), created);
    }
    bool inFolder(const char* name) const { return fs::exists(base_ / name); }
};

// "take" has no extension and its copy is named .wav, while "call.m4a" keeps its own. The usage of
// 20 is the sum of the two 10-byte copies.
TEST_F(RetainedRecordingStoreTest, RetainedCopyIsNamedByUuidAndSourceExtension) {
    const QString wav = store_.retainRecording(source("take", 10));
    const QString m4a = store_.retainRecording(source("call.m4a", 10));
    const QRegularExpression uuidName(QStringLiteral(
        "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.(wav|m4a)$"));
    EXPECT_TRUE(uuidName.match(wav).hasMatch()) << wav.toStdString();
    EXPECT_TRUE(wav.endsWith(QStringLiteral(".wav")));
    EXPECT_TRUE(m4a.endsWith(QStringLiteral(".m4a")));
    EXPECT_TRUE(fs::exists(store_.url(wav)));
    EXPECT_TRUE(fs::exists(source("take", 10)));
    EXPECT_EQ(store_.currentDiskUsage(), 20);
}

// One megabyte counts as 1'000'000 bytes. Zero and negative settings mean no cap, and a product
// too large for qint64 is held at the maximum instead of overflowing.
TEST_F(RetainedRecordingStoreTest, MegabyteSettingBecomesDecimalByteCap) {
    EXPECT_EQ(RetainedRecordingStore::bytesForMegabytes(500), 500'000'000);
    EXPECT_EQ(RetainedRecordingStore::bytesForMegabytes(0), std::nullopt);
    EXPECT_EQ(RetainedRecordingStore::bytesForMegabytes(-3), std::nullopt);
    EXPECT_EQ(RetainedRecordingStore::bytesForMegabytes(std::numeric_limits<qint64>::max()),
              std::numeric_limits<qint64>::max());
}

TEST_F(RetainedRecordingStoreTest, NoCapOrNonPositiveCapPrunesNothing) {
    putInFolder("a.wav", 100, day(1));
    for (const std::optional<qint64> cap :
         {std::optional<qint64>(), std::optional<qint64>(0), std::optional<qint64>(-1)}) {
        cap_ = cap;
        EXPECT_TRUE(store_.enforceStorageLimit().isEmpty());
    }
    EXPECT_TRUE(inFolder("a.wav"));
}

// Pruning starts only above the cap. At 100 the total of 60 + 40 just fits; at 99 the older file
// goes, and the remaining 40 bytes end the run.
TEST_F(RetainedRecordingStoreTest, FolderExactlyAtTheCapIsLeftAlone) {
    putInFolder("old.wav", 60, day(1));
    putInFolder("new.wav", 40, day(2));
    cap_ = 100;
    EXPECT_TRUE(store_.enforceStorageLimit().isEmpty());
    cap_ = 99;
    EXPECT_EQ(store_.enforceStorageLimit(), QStringList{QStringLiteral("old.wav")});
    EXPECT_TRUE(inFolder("new.wav"));
}

// The total falls from 40 to 30, 20 and then 10, the first value within the cap of 15, so three
// files go. The files are added in an order that matches neither their dates nor the expected
// result.
TEST_F(RetainedRecordingStoreTest, OldestGoFirstAndUndatedBeforeDated) {
    putInFolder("dated-old.wav", 10, day(1));
    putInFolder("undated.wav", 10, std::nullopt);
    putInFolder("dated-new.wav", 10, day(3));
    putInFolder("dated-mid.wav", 10, day(2));
    cap_ = 15;
    EXPECT_EQ(store_.enforceStorageLimit(),
              (QStringList{"undated.wav", "dated-old.wav", "dated-mid.wav"}));
    EXPECT_TRUE(inFolder("dated-new.wav"));
}

// The visible total of 10 equals the cap. Had the hidden 1000 bytes been counted, a.wav would have
// been deleted.
TEST_F(RetainedRecordingStoreTest, HiddenFilesAreNeitherCountedNorDeleted) {
    putInFolder(".hidden", 1000, day(1));
    putInFolder("a.wav", 10, day(2));
    cap_ = 10;
    EXPECT_TRUE(store_.enforceStorageLimit().isEmpty());
    EXPECT_EQ(store_.currentDiskUsage(), 10);
    EXPECT_TRUE(inFolder(".hidden"));
}

// The total is 30 with a cap of 20, so one deletion is enough. The oldest file cannot be removed
// and its bytes stay in the total, so the run moves on to second.wav and stops at 20, sparing
// third.wav.
TEST_F(RetainedRecordingStoreTest, UndeletableFileIsLoggedAndTheNextOneTakesItsPlace) {
    putInFolder("stuck.wav", 10, day(1));
    putInFolder("second.wav", 10, day(2));
    putInFolder("third.wav", 10, day(3));
    files_->failRemove = test::FaultyFileOperations::named("stuck.wav");
    cap_ = 20;
    // Has to exist before the call whose messages it is to collect.
    const LogCapture log(QStringLiteral("com.dantrel.RetainedRecordingStore"));
    EXPECT_EQ(store_.enforceStorageLimit(), QStringList{QStringLiteral("second.wav")});
    EXPECT_TRUE(inFolder("stuck.wav"));
    ASSERT_EQ(log.messages().size(), 2);
    EXPECT_TRUE(
        log.messages()[0].second.startsWith(QStringLiteral("Failed to auto-delete recording: ")));
    // The size is logged in whole kilobytes, so 10 bytes show as 0 KB.
    EXPECT_EQ(log.messages()[1].second,
              QStringLiteral("Auto-deleted old recording: second.wav (0 KB)"));
}

// The limit is applied after the copy and does not spare the new file: 2500 bytes exceed the cap
// of 5. The identifier is returned all the same, so a caller cannot take it as proof that the file
// still exists.
TEST_F(RetainedRecordingStoreTest, RecordingLargerThanTheCapIsPrunedAfterItsOwnCopy) {
    cap_ = 5;
    const QString identifier = store_.retainRecording(source("big.wav", 2500));
    EXPECT_FALSE(identifier.isEmpty());
    EXPECT_FALSE(fs::exists(store_.url(identifier)));
}

TEST_F(RetainedRecordingStoreTest, FailedCopyThrowsAndPrunesNothing) {
    putInFolder("old.wav", 100, day(1));
    // Low enough that any pruning would delete old.wav; its survival shows that the exception
    // leaves retainRecording before the limit is applied.
    cap_ = 1;
    EXPECT_THROW(store_.retainRecording(fs::path(folder_.path().toStdString()) / "missing.wav"),
                 PlatformError);
    EXPECT_TRUE(inFolder("old.wav"));
}

// base_ is never created here. Pruning, measuring and deleting must all accept that without
// throwing or logging, even with a cap set.
TEST_F(RetainedRecordingStoreTest, MissingFolderAndMissingFileAreQuiet) {
    cap_ = 1;
    const LogCapture log(QStringLiteral("com.dantrel.RetainedRecordingStore"));
    EXPECT_TRUE(store_.enforceStorageLimit().isEmpty());
    EXPECT_EQ(store_.currentDiskUsage(), 0);
    store_.deleteRecording(QStringLiteral("NOPE.wav"));
    EXPECT_TRUE(log.messages().isEmpty());
}

// cap_ stays unset, so retainRecording prunes nothing and the missing file is the work of
// deleteRecording.
TEST_F(RetainedRecordingStoreTest, DeleteRecordingRemovesItsFile) {
    const QString identifier = store_.retainRecording(source("take.wav", 10));
    store_.deleteRecording(identifier);
    EXPECT_FALSE(fs::exists(store_.url(identifier)));
}

} // namespace
} // namespace velmora
