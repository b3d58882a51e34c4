#include "Support/LogCapture.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCoreTests/Library/FaultyFileOperations.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;

class VelmoraDataLocationsTest : public testing::Test {
protected:
    QTemporaryDir folder_;
    fs::path support() const { return fs::path(folder_.path().toStdString()); }
    void makeFile(const fs::path& path, const std::string& content = "data") const {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << content;
    }
    static std::string contentOf(const fs::path& path) {
        std::ifstream stream(path);
        return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    }
    // The names of the folder's entries, sorted; empty when it is missing.
    static std::vector<std::string> namesIn(const fs::path& folder) {
        std::vector<std::string> names;
        if (fs::exists(folder)) {
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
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

// Earlier versions kept the Whisper models in the support folder's own
// "Models": they join the one models folder, and nothing is overwritten.
TEST_F(VelmoraDataLocationsTest, ModelsOfAnEarlierVersionMoveIntoTheModelsFolder) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* name;
        // Files in the earlier folder and in the models folder at the start.
        std::map<std::string, std::string> earlier;
        std::map<std::string, std::string> current;
        bool moveFails = false;
        Names earlierAfter;
        Names currentAfter;
    };
    const Case cases[] = {
        {"only the earlier folder",
         {{"ggml-small.bin", "small"}, {"ggml-tiny.bin", "tiny"}},
         {},
         false,
         {},
         {"ggml-small.bin", "ggml-tiny.bin"}},
        {"both, names apart",
         {{"ggml-small.bin", "small"}},
         {{"ggml-base.bin", "base"}},
         false,
         {},
         {"ggml-base.bin", "ggml-small.bin"}},
        {"both, one name in both",
         {{"ggml-small.bin", "old"}, {"ggml-tiny.bin", "tiny"}},
         {{"ggml-small.bin", "new"}},
         false,
         {"ggml-small.bin"},
         {"ggml-small.bin", "ggml-tiny.bin"}},
        {"the move fails", {{"ggml-small.bin", "small"}}, {}, true, {"ggml-small.bin"}, {}},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        QTemporaryDir root;
        const fs::path support = fs::path(root.path().toStdString());
        const fs::path earlier = support / "Models";
        const fs::path models = support / "Dantrel" / "Models";
        for (const auto& [file, content] : example.earlier) {
            makeFile(earlier / file, content);
        }
        for (const auto& [file, content] : example.current) {
            makeFile(models / file, content);
        }
        auto files = std::make_shared<test::FaultyFileOperations>();
        files->failMove = [&](const fs::path&) {
            return example.moveFails;
        };

        const VelmoraDataLocations locations = VelmoraDataLocations::make(support, files);
        EXPECT_EQ(locations.modelsDirectory, models);
        EXPECT_EQ(namesIn(earlier), example.earlierAfter);
        EXPECT_EQ(fs::exists(earlier), !example.earlierAfter.empty())
            << "the earlier folder goes once empty";
        EXPECT_EQ(namesIn(models), example.currentAfter);
        // Nothing is overwritten: a file keeps the content it had.
        for (const auto& [file, content] : example.current) {
            EXPECT_EQ(contentOf(models / file), content) << file;
        }
        for (const auto& [file, content] : example.earlier) {
            const bool stayed = std::find(example.earlierAfter.begin(), example.earlierAfter.end(),
                                          file) != example.earlierAfter.end();
            EXPECT_EQ(contentOf((stayed ? earlier : models) / file), content) << file;
        }
    }

    // A failed move is tried again at the next resolution.
    QTemporaryDir root;
    const fs::path support = fs::path(root.path().toStdString());
    makeFile(support / "Models" / "ggml-small.bin");
    auto failing = std::make_shared<test::FaultyFileOperations>();
    failing->failMove = [](const fs::path&) {
        return true;
    };
    VelmoraDataLocations::make(support, failing);
    EXPECT_FALSE(fs::exists(support / "Dantrel" / "Models" / "ggml-small.bin"));
    VelmoraDataLocations::make(support, FileOperations::standard());
    EXPECT_TRUE(fs::exists(support / "Dantrel" / "Models" / "ggml-small.bin"));
    EXPECT_FALSE(fs::exists(support / "Models"));
}

} // namespace
} // namespace velmora
