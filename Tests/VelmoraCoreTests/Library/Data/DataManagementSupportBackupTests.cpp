/*
 * Exercises the recovery backup of the history store, which copies the store's family of files
 * into a folder named after a UTC time stamp. Each test writes some of the family files, calls
 * createRecoveryBackup with a fixed time and inspects the resulting folder. The failure cases swap
 * the real file operations for ones that refuse a chosen step, to show what is left on disk when
 * the error reaches the caller.
 */
#include "VelmoraCore/Library/Data/DataManagementSupportBackup.h"
#include "VelmoraCoreTests/Library/FaultyFileOperations.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Returns an empty string for a file that cannot be opened, so comparing with a non-empty text
// also proves that the file exists.
std::string contents(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

class DataManagementSupportBackupTest : public testing::Test {
protected:
    QTemporaryDir folder_;
    // Built from folder_, which must therefore be declared first.
    VelmoraDataLocations locations_ = VelmoraDataLocations::make(
        fs::path(folder_.path().toStdString()), FileOperations::standard());
    // The offset of five hours makes local time and UTC differ: 23:30:05 here is 18:30:05 UTC on
    // the same day, so the folder name must end in 183005.
    const QDateTime timestamp_{QDate(2024, 12, 31), QTime(23, 30, 5), QTimeZone(3600 * 5)};

    // The numbers index historyStoreFamilyURLs(): 0 is the store itself, 1 its -wal file and 2 its
    // -shm file. An existing file is truncated, so a second call replaces the text.
    void writeFamily(std::initializer_list<int> members, const std::string& text) const {
        for (const int member : members) {
            std::ofstream(locations_.historyStoreFamilyURLs()[member], std::ios::binary) << text;
        }
    }
};

TEST_F(DataManagementSupportBackupTest, CopiesExistingFamilyFilesIntoAFolderNamedForUtcTime) {
    writeFamily({0, 1}, "v1");
    const fs::path backup = DataManagementSupport::createRecoveryBackup(
        locations_, *FileOperations::standard(), timestamp_);
    EXPECT_EQ(backup, locations_.recoveryBackupsDirectory / "HistoryBackup-2024-12-31-183005");
    EXPECT_EQ(contents(backup / "VelmoraHistory.store"), "v1");
    EXPECT_EQ(contents(backup / "VelmoraHistory.store-wal"), "v1");
    EXPECT_FALSE(fs::exists(backup / "VelmoraHistory.store-shm"));
}

TEST_F(DataManagementSupportBackupTest, SecondBackupInTheSameSecondReplacesTheFirst) {
    writeFamily({0, 1, 2}, "first");
    DataManagementSupport::createRecoveryBackup(locations_, *FileOperations::standard(),
                                                timestamp_);
    // Removing one source file tells replacing from merging: if the second backup were copied over
    // the first, the old -shm file would still be in the folder.
    fs::remove(locations_.historyStoreFamilyURLs()[2]);
    writeFamily({0, 1}, "second");
    const fs::path backup = DataManagementSupport::createRecoveryBackup(
        locations_, *FileOperations::standard(), timestamp_);
    EXPECT_EQ(std::distance(fs::directory_iterator(locations_.recoveryBackupsDirectory),
                            fs::directory_iterator()),
              1);
    EXPECT_EQ(contents(backup / "VelmoraHistory.store"), "second");
    EXPECT_FALSE(fs::exists(backup / "VelmoraHistory.store-shm"));
}

TEST_F(DataManagementSupportBackupTest, NoStoreFilesFailsAndCreatesNothing) {
    try {
        DataManagementSupport::createRecoveryBackup(locations_, *FileOperations::standard(),
                                                    timestamp_);
        // Reached only when nothing was thrown. An exception of another type is not caught here
        // and fails the test as well.
        FAIL() << "a backup without store files succeeded";
    } catch (const DataManagementSupport::BackupError& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("No saved Library store files were found to back up."));
    }
    // The check for store files has to come before any folder is made, or an empty backups folder
    // would remain.
    EXPECT_FALSE(fs::exists(locations_.recoveryBackupsDirectory));
}

TEST_F(DataManagementSupportBackupTest, FailedCopyStopsAtOnceAndKeepsWhatWasCopied) {
    writeFamily({0, 1, 2}, "data");
    test::FaultyFileOperations failing;
    // The -wal file is the second of the three copies, so one file is done before the failure and
    // one is still to come.
    failing.failCopy = test::FaultyFileOperations::named("VelmoraHistory.store-wal");
    EXPECT_THROW(DataManagementSupport::createRecoveryBackup(locations_, failing, timestamp_),
                 PlatformError);
    // The call threw and returned no path, so the folder name is spelled out from timestamp_.
    const fs::path backup = locations_.recoveryBackupsDirectory / "HistoryBackup-2024-12-31-183005";
    EXPECT_TRUE(fs::exists(backup / "VelmoraHistory.store"));
    EXPECT_FALSE(fs::exists(backup / "VelmoraHistory.store-shm"));
}

TEST_F(DataManagementSupportBackupTest, FailedFolderCreationIsPassedOn) {
    writeFamily({0}, "data");
    test::FaultyFileOperations failing;
    // Refuses every folder, whichever one the backup tries to create first.
    failing.failCreateDirectory = [](const fs::path&) {
        return true;
    };
    EXPECT_THROW(DataManagementSupport::createRecoveryBackup(locations_, failing, timestamp_),
                 PlatformError);
    EXPECT_TRUE(fs::exists(locations_.historyStoreURL));
}

} // namespace
} // namespace velmora
