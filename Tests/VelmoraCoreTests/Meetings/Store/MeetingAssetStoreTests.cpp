/*
 * Runs the meeting asset store on real files in a temporary folder: reserving and copying assets,
 * deleting a meeting, measuring disk use and removing the oldest meetings above a cap. The fixture
 * makes meeting folders one after another with rising creation dates, since the cap deletes in
 * that order, and its file operations can be told to fail on chosen paths. A derived fixture works
 * on the default meetings folder and the standard preferences instead, and wipes that folder
 * before and after each test, so nothing else may use it meanwhile.
 */
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCore/Meetings/Store/MeetingStorageLimitError.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"
#include "VelmoraCoreTests/Library/FaultyFileOperations.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace velmora {
namespace {
namespace meetingAssetStoreTests {

namespace fs = std::filesystem;

// The form the store gives its meeting folders and reserved file names, so paths built with it
// match the store's own.
std::string upper(const QUuid& id) {
    return UUIDStringSupport::canonicalString(id).toStdString();
}

// The stream is a temporary that closes at the end of its statement, so the one byte is written
// before the file is resized. The size must not be negative, as the cast would turn it into a huge
// one.
void writeFile(const fs::path& path, qint64 size) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).put('x');
    // Sparse: the size is what counts, the blocks are never written.
    fs::resize_file(path, std::uintmax_t(size));
}

// Reads through the standard file operations, not the fixture's faulty ones, so dates dropped for
// a test do not disturb the fixture's own timing.
std::optional<QDateTime> creationDate(const fs::path& path) {
    const auto attributes = FileOperations::standard()->attributesOfItem(path);
    return attributes ? attributes->creationDate : std::nullopt;
}

// A folder of meeting folders, each made whole before the next one starts,
// so their creation dates follow the order they are made in.
class MeetingAssetStoreTest : public testing::Test {
protected:
    // Not created by the fixture: it appears with the first meeting or reservation, which lets a
    // test measure a base folder that does not exist yet.
    fs::path base() const { return fs::path(folder_.path().toStdString()) / "Meetings"; }
    // Beside the base folder, so a link to it leads out of the store's tree but stays inside the
    // temporary folder.
    fs::path outside() const { return fs::path(folder_.path().toStdString()) / "Elsewhere"; }

    // Each call makes a new store over the same folder and the same shared file operations, so a
    // fault set on files_ reaches stores made before or after it. A cap of nullopt means no limit.
    MeetingAssetStore store(std::optional<qint64> cap) const {
        MeetingAssetStore::Options options;
        options.fileOperations = files_;
        options.baseDirectory = base();
        options.maxTotalSizeBytes = cap;
        return MeetingAssetStore(std::move(options));
    }

    // A meeting folder holding one file of each given size, in a kind folder.
    QUuid makeMeeting(std::initializer_list<qint64> sizes, const fs::path& root = {}) {
        const QUuid id = QUuid::createUuid();
        // An empty root stands for base().
        makeTree((root.empty() ? base() : root) / upper(id), sizes);
        return id;
    }
    void makeTree(const fs::path& folder, std::initializer_list<qint64> sizes) {
        int number = 0;
        for (const qint64 size : sizes) {
            // Even numbers go to microphone and odd ones to systemAudio: {100, 20} gives
            // microphone/0.wav and systemAudio/1.wav. Some tests look for microphone/0.wav by that
            // name.
            writeFile(folder / (number % 2 == 0 ? "microphone" : "systemAudio") /
                          (std::to_string(number) + ".wav"),
                      size);
            ++number;
        }
        // Matters only for an empty size list, where the loop made no folder and the wait below
        // would have no date to read.
        fs::create_directories(folder);
        waitForLaterCreationDate(folder);
    }
    // File-system time stamps move in clock ticks; the next folder must not
    // share this one's.
    void waitForLaterCreationDate(const fs::path& folder) const {
        const std::optional<QDateTime> made = creationDate(folder);
        // Lies outside base(), so it is not counted as a meeting file. It is deleted and made anew
        // on each turn because only a new file gets a new creation date.
        const fs::path probe = fs::path(folder_.path().toStdString()) / "probe";
        for (;;) {
            std::ofstream(probe).put('p');
            const std::optional<QDateTime> now = creationDate(probe);
            fs::remove(probe);
            // Returns once a new file is strictly later than the folder. Without a date on either
            // side there is nothing to compare, and going on would loop forever.
            if (!made || !now || *now > *made) {
                return;
            }
        }
    }
    bool exists(const QUuid& id) const { return fs::exists(base() / upper(id)); }

    QTemporaryDir folder_;
    std::shared_ptr<test::FaultyFileOperations> files_ =
        std::make_shared<test::FaultyFileOperations>();
};

TEST_F(MeetingAssetStoreTest, ReservedLocationsLieInTheMeetingsKindFolder) {
    const MeetingAssetStore assets = store(std::nullopt);
    const QUuid meeting = QUuid::createUuid();
    const fs::path folder = base() / upper(meeting) / "systemAudio";
    EXPECT_EQ(assets.directoryURL(meeting, MeetingAssetKind::systemAudio), folder);
    // Asking for the directory only computes a path. Reserving, further down, creates the folder
    // but not the file.
    EXPECT_FALSE(fs::exists(folder));

    struct Case {
        const char* extension;
        const char* suffix;
    };
    // Dots are stripped from both ends and kept inside: "..m4a." becomes ".m4a" and "tar.gz" stays
    // ".tar.gz". When nothing is left, as with ".", the name has no suffix at all.
    for (const Case& example : {Case{"wav", ".wav"}, Case{".wav", ".wav"}, Case{"..m4a.", ".m4a"},
                                Case{".", ""}, Case{"", ""}, Case{"tar.gz", ".tar.gz"}}) {
        SCOPED_TRACE(example.extension);
        const fs::path reserved = assets.reserveAssetURL(meeting, MeetingAssetKind::systemAudio,
                                                         QString::fromUtf8(example.extension));
        EXPECT_EQ(reserved.parent_path(), folder);
        const std::string name = reserved.filename().string();
        // 36 is the length of a UUID without braces, 32 digits and 4 hyphens. This has to be an
        // ASSERT because substr(36) throws on a shorter name.
        ASSERT_EQ(name.size(), 36 + std::strlen(example.suffix));
        EXPECT_EQ(name.substr(36), example.suffix);
        const std::optional<QUuid> id =
            UUIDStringSupport::uuidFromString(QString::fromStdString(name.substr(0, 36)));
        ASSERT_TRUE(id);
        EXPECT_EQ(upper(*id), name.substr(0, 36));
        EXPECT_FALSE(fs::exists(reserved));
    }
    EXPECT_TRUE(fs::is_directory(folder));
    // Two reservations for the same meeting and kind differ, so one recording does not overwrite
    // another.
    EXPECT_NE(assets.reserveAssetURL(meeting, MeetingAssetKind::systemAudio, "wav"),
              assets.reserveAssetURL(meeting, MeetingAssetKind::systemAudio, "wav"));
}

TEST_F(MeetingAssetStoreTest, ReservationThrowsWhenTheFolderCannotBeMade) {
    files_->failCreateDirectory = test::FaultyFileOperations::named("microphone");
    EXPECT_THROW(store(std::nullopt)
                     .reserveAssetURL(QUuid::createUuid(), MeetingAssetKind::microphone, "wav"),
                 PlatformError);
}

TEST_F(MeetingAssetStoreTest, StoringCopiesTheSourceUnderItsExtension) {
    const fs::path source = outside() / "call recording.m4a";
    fs::create_directories(outside());
    std::ofstream(source, std::ios::binary) << "audio bytes";
    const QUuid meeting = QUuid::createUuid();

    const fs::path stored =
        store(std::nullopt).storeAsset(source, meeting, MeetingAssetKind::importedFile);
    EXPECT_EQ(stored.parent_path(), base() / upper(meeting) / "importedFile");
    EXPECT_EQ(stored.extension(), ".m4a");
    EXPECT_TRUE(fs::exists(source));
    std::ifstream copy(stored, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "audio bytes");

    // The fault is keyed to the source's name because the stored name is generated and can't be
    // known beforehand.
    files_->failCopy = test::FaultyFileOperations::named("call recording.m4a");
    EXPECT_THROW(store(std::nullopt).storeAsset(source, meeting, MeetingAssetKind::importedFile),
                 PlatformError);
}

TEST_F(MeetingAssetStoreTest, DeletingRemovesTheWholeMeetingFolderOnly) {
    const QUuid kept = makeMeeting({10});
    const QUuid deleted = makeMeeting({10, 20});
    const MeetingAssetStore assets = store(std::nullopt);

    assets.deleteAssets(deleted);
    EXPECT_FALSE(exists(deleted));
    EXPECT_TRUE(exists(kept));
    // Deleting a meeting that has no folder is not an error.
    EXPECT_NO_THROW(assets.deleteAssets(QUuid::createUuid()));

    // The name is captured by value because the predicate stays in files_ after this statement.
    files_->failRemove = [name = upper(kept)](const fs::path& path) {
        return path.filename() == name;
    };
    EXPECT_THROW(assets.deleteAssets(kept), PlatformError);
    EXPECT_TRUE(exists(kept));
}

TEST_F(MeetingAssetStoreTest, DiskUsageCountsVisibleRegularFilesWithoutFollowingLinks) {
    // The base folder does not exist yet, and that counts as zero rather than as a failure.
    EXPECT_EQ(store(std::nullopt).currentDiskUsage(), 0);
    makeMeeting({100, 20});
    // Disk use also counts loose files and folders not named by a UUID, although the cap does not
    // delete those. The sizes differ in magnitude so that a wrong sum points to its cause: 54,123
    // instead of 4,123 would mean that .hidden was counted.
    writeFile(base() / "not a meeting" / "notes.wav", 3);
    writeFile(base() / "loose.wav", 4000);
    writeFile(base() / ".hidden" / "a.wav", 50'000);
    writeFile(base() / upper(QUuid::createUuid()) / "microphone" / ".partial.wav", 60'000);
    writeFile(outside() / "big.wav", 1'000'000);
    fs::create_directory_symlink(outside(), base() / upper(QUuid::createUuid()));
    fs::create_directory_symlink(outside(), base() / "not a meeting" / "linked");
    fs::create_symlink(outside() / "big.wav", base() / "loose link.wav");

    EXPECT_EQ(store(std::nullopt).currentDiskUsage(), 100 + 20 + 3 + 4000);
}

TEST_F(MeetingAssetStoreTest, NoCapDeletesNothing) {
    makeMeeting({5'000});
    // No value, zero and a negative cap all switch the limit off.
    for (const std::optional<qint64> cap :
         {std::optional<qint64>(), std::optional<qint64>(0), std::optional<qint64>(-1)}) {
        EXPECT_TRUE(store(cap).enforceStorageLimit().isEmpty());
    }
    MeetingAssetStore::Options options;
    options.fileOperations = files_;
    options.baseDirectory = base();
    options.storageLimitBytesProvider = [] {
        return std::optional<qint64>();
    };
    EXPECT_TRUE(MeetingAssetStore(std::move(options)).enforceStorageLimit().isEmpty());
    EXPECT_EQ(store(std::nullopt).currentDiskUsage(), 5'000);

    fs::remove_all(base());
    // With the base folder gone, even a cap of one byte returns an empty list, whereas a base
    // folder that exists but can't be listed throws.
    EXPECT_TRUE(store(1).enforceStorageLimit().isEmpty());
}

TEST_F(MeetingAssetStoreTest, DeletesOldestFoldersUntilTheTotalFitsTheCap) {
    const QUuid oldest = makeMeeting({400});
    const QUuid older = makeMeeting({300, 100});
    const QUuid newer = makeMeeting({200});
    const QUuid newest = makeMeeting({100});

    // A total equal to the cap fits: 400 + 400 + 200 + 100 is exactly 1,100. The last check does
    // the same with the remaining 300.
    EXPECT_TRUE(store(1'100).enforceStorageLimit().isEmpty());
    // 1,100 bytes against a cap of 500: the two oldest go, then it fits.
    EXPECT_EQ(store(500).enforceStorageLimit(), (QList<QUuid>{oldest, older}));
    EXPECT_FALSE(exists(oldest));
    EXPECT_FALSE(exists(older));
    EXPECT_TRUE(exists(newer));
    EXPECT_TRUE(exists(newest));
    EXPECT_TRUE(store(300).enforceStorageLimit().isEmpty());
}

TEST_F(MeetingAssetStoreTest, ExcludedMeetingsCountButStay) {
    const QUuid oldest = makeMeeting({50});
    const QUuid excludedOld = makeMeeting({900});
    const QUuid middle = makeMeeting({10});
    const QUuid excludedNew = makeMeeting({900});
    const QUuid newest = makeMeeting({10});

    // The excluded folders alone hold 1,800 bytes, above the cap of 1,000. So the total goes from
    // 1,870 to 1,820, 1,810 and 1,800 as every other meeting is deleted, and the call returns
    // normally though the cap is still exceeded.
    EXPECT_EQ(store(1'000).enforceStorageLimit({excludedOld, excludedNew}),
              (QList<QUuid>{oldest, middle, newest}));
    EXPECT_TRUE(exists(excludedOld));
    EXPECT_TRUE(exists(excludedNew));
    EXPECT_EQ(store(std::nullopt).currentDiskUsage(), 1'800);
}

TEST_F(MeetingAssetStoreTest, OnlyVisibleFoldersNamedByUUIDsAreCapped) {
    const QUuid lowerCase = QUuid::createUuid();
    makeTree(base() / lowerCase.toString(QUuid::WithoutBraces).toLower().toStdString(), {300});
    makeTree(base() / "Imported", {5'000});
    makeTree(base() / ("." + upper(QUuid::createUuid())), {5'000});
    writeFile(base() / upper(QUuid::createUuid()), 5'000);
    // A meeting folder's name on a link to a folder elsewhere.
    makeTree(outside(), {5'000});
    const QUuid linked = QUuid::createUuid();
    fs::create_directory_symlink(outside(), base() / upper(linked));
    const QUuid meeting = makeMeeting({300});

    // Only the two folders of 300 count, 600 against 400, so the older one goes and 300 remains.
    // Had any of the 5,000-byte entries been counted, the newer meeting would have been deleted as
    // well. The lower-case name is still recognised as a meeting.
    EXPECT_EQ(store(400).enforceStorageLimit(), (QList<QUuid>{lowerCase}));
    EXPECT_TRUE(fs::exists(base() / "Imported"));
    // exists() would follow the link and look at its target, so the link itself is tested.
    EXPECT_TRUE(fs::is_symlink(base() / upper(linked)));
    EXPECT_TRUE(fs::exists(outside() / "microphone" / "0.wav"));
    EXPECT_TRUE(exists(meeting));
}

TEST_F(MeetingAssetStoreTest, LinksInsideAMeetingFolderAreNeitherCountedNorFollowed) {
    makeTree(outside(), {5'000});
    const QUuid meeting = makeMeeting({100});
    fs::create_directory_symlink(outside(), base() / upper(meeting) / "microphone" / "linked");
    const QUuid newer = makeMeeting({100});

    // 100 + 100 just fits, and following the link would have added 5,000. The next call does
    // delete the folder holding the link, and the files behind the link must survive that.
    EXPECT_TRUE(store(200).enforceStorageLimit().isEmpty());
    EXPECT_EQ(store(150).enforceStorageLimit(), (QList<QUuid>{meeting}));
    EXPECT_TRUE(fs::exists(outside() / "microphone" / "0.wav"));
    EXPECT_TRUE(exists(newer));
}

TEST_F(MeetingAssetStoreTest, AFolderWithoutDatesIsTheOldest) {
    const QUuid older = makeMeeting({100});
    const QUuid undated = makeMeeting({100});
    // By its real date this folder is the newer of the two, so its deletion shows that a missing
    // date sorts before every known one.
    files_->dropDates = [name = upper(undated)](const fs::path& path) {
        return path.filename() == name;
    };
    EXPECT_EQ(store(150).enforceStorageLimit(), (QList<QUuid>{undated}));
    EXPECT_TRUE(exists(older));
}

TEST_F(MeetingAssetStoreTest, AnUnlistableBaseFolderThrows) {
    makeMeeting({100});
    files_->failList = [base = base()](const fs::path& path) {
        return path == base;
    };
    // The two calls treat the same failure differently: enforcing the cap throws, while measuring
    // reports 0.
    EXPECT_THROW(store(10).enforceStorageLimit(), PlatformError);
    EXPECT_EQ(store(10).currentDiskUsage(), 0);
}

TEST_F(MeetingAssetStoreTest, AFailedRemovalStillReportsTheFoldersAlreadyRemoved) {
    const QUuid first = makeMeeting({100});
    const QUuid second = makeMeeting({100});
    const QUuid stuck = makeMeeting({100});
    const QUuid last = makeMeeting({100});
    // Two of the four folders go before the failure. Enforcement then stops: the last folder is
    // not tried, though 200 bytes still exceed the cap of 50.
    files_->failRemove = [name = upper(stuck)](const fs::path& path) {
        return path.filename() == name;
    };

    try {
        store(50).enforceStorageLimit();
        FAIL() << "the removal failure was not thrown";
    } catch (const MeetingStorageLimitError& error) {
        // The error carries the meetings already removed, since the thrown call can't return its
        // list.
        EXPECT_EQ(error.deletedMeetingIDs(), (QList<QUuid>{first, second}));
        EXPECT_EQ(error.domain(), QStringLiteral("POSIX"));
        EXPECT_EQ(error.code(), EACCES);
    }
    EXPECT_FALSE(exists(first));
    EXPECT_FALSE(exists(second));
    EXPECT_TRUE(exists(stuck));
    EXPECT_TRUE(exists(last));
}

// The application's store: the meetings folder of the data locations and the
// cap from the user's preferences file.
class MeetingAssetStorePreferenceTest : public MeetingAssetStoreTest {
protected:
    void SetUp() override {
        // This folder is shared by the tests of this fixture, so anything left from an earlier run
        // would count towards the cap.
        fs::remove_all(MeetingAssetStore::defaultBaseDirectory(FileOperations::standard()));
    }
    void TearDown() override {
        // The setting lives in the standard preferences and would otherwise carry over into later
        // tests.
        UserDefaultsStore::standard()->removeObject(
            AppPreferencesKeys::meetingAssetsStorageLimitMB);
        fs::remove_all(MeetingAssetStore::defaultBaseDirectory(FileOperations::standard()));
    }
    QUuid makeDefaultMeeting(qint64 size) {
        return makeMeeting({size},
                           MeetingAssetStore::defaultBaseDirectory(FileOperations::standard()));
    }
};

TEST_F(MeetingAssetStorePreferenceTest, TheCapIsTheSettingInDecimalMegabytes) {
    const MeetingAssetStore assets(AppPreferences(UserDefaultsStore::standard()),
                                   FileOperations::standard());
    EXPECT_EQ(assets.baseDirectory(),
              VelmoraDataLocations::resolve(FileOperations::standard()).meetingsDirectory);
    // 4,000,000,000 + 6,000,000,000 is exactly 10,000 * 1,000,000, so it fits. The setting is
    // written after the store was built, which shows that the cap is read when it is enforced and
    // not at construction.
    const QUuid oldest = makeDefaultMeeting(4'000'000'000);
    const QUuid newest = makeDefaultMeeting(6'000'000'000);
    AppPreferences(UserDefaultsStore::standard()).setMeetingAssetsStorageLimitMB(10'000);
    ASSERT_TRUE(QFile::exists(UserDefaultsStore::standardFilePath()));
    EXPECT_TRUE(assets.enforceStorageLimit().isEmpty());

    // One byte over the decimal cap. With megabytes of 1,048,576 bytes the limit would be
    // 10,485,760,000 and nothing would be deleted below.
    writeFile(MeetingAssetStore::defaultBaseDirectory(FileOperations::standard()) / upper(newest) /
                  "microphone" / "1.wav",
              1);
    // The total is now above the earlier cap, so the empty results come from zero and negative
    // settings meaning no limit.
    for (const qint64 megabytes : {0, -10}) {
        AppPreferences(UserDefaultsStore::standard()).setMeetingAssetsStorageLimitMB(megabytes);
        EXPECT_TRUE(assets.enforceStorageLimit().isEmpty());
    }
    AppPreferences(UserDefaultsStore::standard()).setMeetingAssetsStorageLimitMB(10'000);
    EXPECT_EQ(assets.enforceStorageLimit(), (QList<QUuid>{oldest}));
    EXPECT_EQ(assets.currentDiskUsage(), 6'000'000'001);
}

TEST_F(MeetingAssetStorePreferenceTest, AStoreWithItsOwnFolderIgnoresTheSetting) {
    // A cap of 1 MB would delete the 3,000,000-byte meeting if the setting applied to a store
    // given its own folder.
    AppPreferences(UserDefaultsStore::standard()).setMeetingAssetsStorageLimitMB(1);
    makeMeeting({3'000'000});
    EXPECT_TRUE(store(MeetingAssetStore::defaultMaxTotalSizeBytes).enforceStorageLimit().isEmpty());
    EXPECT_TRUE(store(std::nullopt).enforceStorageLimit().isEmpty());
    // An explicit cap still works on the same folder, so the empty results above are not due to
    // the meeting going unnoticed.
    EXPECT_EQ(store(2'000'000).enforceStorageLimit().size(), 1);
}

} // namespace meetingAssetStoreTests
} // namespace
} // namespace velmora
