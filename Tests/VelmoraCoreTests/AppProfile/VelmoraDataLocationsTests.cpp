#include "Support/LogCapture.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCoreTests/Library/FaultyFileOperations.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

class VelmoraDataLocationsTest : public testing::Test {
protected:
    QTemporaryDir folder_;
    fs::path support() const { return fs::path(folder_.path().toStdString()); }
    void makeFile(const fs::path& path) const {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "data";
    }
};

TEST_F(VelmoraDataLocationsTest, StoreAndBackupsLieDirectlyInApplicationSupport) {
    const VelmoraDataLocations locations =
        VelmoraDataLocations::make(support(), FileOperations::standard());
    EXPECT_EQ(locations.velmoraDirectory, support() / "Dantrel");
    EXPECT_EQ(locations.historyStoreURL, support() / "VelmoraHistory.store");
    EXPECT_EQ(locations.meetingsDirectory, support() / "Dantrel" / "Meetings");
    EXPECT_EQ(locations.retainedRecordingsDirectory, support() / "Dantrel" / "RetainedRecordings");
    EXPECT_EQ(locations.modelsDirectory, support() / "Dantrel" / "Models");
    EXPECT_EQ(locations.recoveryBackupsDirectory, support() / "VelmoraRecoveryBackups");
    EXPECT_EQ(
        locations.historyStoreFamilyURLs(),
        (QList<fs::path>{support() / "VelmoraHistory.store", support() / "VelmoraHistory.store-wal",
                         support() / "VelmoraHistory.store-shm"}));
    EXPECT_TRUE(fs::is_empty(support())); // resolving creates nothing
}

TEST_F(VelmoraDataLocationsTest, ResolveUsesTheDataHomeFolderOfTheApplication) {
    const VelmoraDataLocations locations =
        VelmoraDataLocations::resolve(FileOperations::standard());
    EXPECT_EQ(locations.applicationSupportDirectory.filename(), "com.dantrel.direct");
    EXPECT_EQ(locations.applicationSupportDirectory.parent_path(),
              fs::path(qEnvironmentVariable("XDG_DATA_HOME").toStdString()));
}

TEST_F(VelmoraDataLocationsTest, LegacyFolderAloneIsMovedWithItsContents) {
    makeFile(support() / "Velmora" / "Meetings" / "note.txt");
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.DataManagementSupport"));
    const VelmoraDataLocations locations =
        VelmoraDataLocations::make(support(), FileOperations::standard());
    EXPECT_EQ(locations.velmoraDirectory, support() / "Dantrel");
    EXPECT_TRUE(fs::exists(locations.meetingsDirectory / "note.txt"));
    EXPECT_FALSE(fs::exists(support() / "Velmora"));
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().first().second,
              QStringLiteral("Migrated legacy Velmora support directory to Dantrel"));
}

TEST_F(VelmoraDataLocationsTest, BothFoldersPresentMovesNothing) {
    makeFile(support() / "Velmora" / "old.txt");
    makeFile(support() / "Dantrel" / "new.txt");
    const VelmoraDataLocations locations =
        VelmoraDataLocations::make(support(), FileOperations::standard());
    EXPECT_EQ(locations.velmoraDirectory, support() / "Dantrel");
    EXPECT_TRUE(fs::exists(support() / "Velmora" / "old.txt"));
}

TEST_F(VelmoraDataLocationsTest, FailedMoveFallsBackToLegacyNameAndRetriesNextTime) {
    makeFile(support() / "Velmora" / "old.txt");
    auto failing = std::make_shared<test::FaultyFileOperations>();
    failing->failMove = [](const fs::path&) {
        return true;
    };
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.DataManagementSupport"));
    const VelmoraDataLocations fallback = VelmoraDataLocations::make(support(), failing);
    EXPECT_EQ(fallback.velmoraDirectory, support() / "Velmora");
    EXPECT_EQ(fallback.historyStoreURL, support() / "VelmoraHistory.store");
    EXPECT_EQ(fallback.recoveryBackupsDirectory, support() / "VelmoraRecoveryBackups");
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().first().first, QtCriticalMsg);
    EXPECT_TRUE(log.messages().first().second.startsWith(QStringLiteral(
        "Failed to migrate legacy Velmora support directory; falling back to old path: ")));

    EXPECT_EQ(VelmoraDataLocations::make(support(), FileOperations::standard()).velmoraDirectory,
              support() / "Dantrel");
    EXPECT_TRUE(fs::exists(support() / "Dantrel" / "old.txt"));
}

} // namespace
} // namespace velmora
