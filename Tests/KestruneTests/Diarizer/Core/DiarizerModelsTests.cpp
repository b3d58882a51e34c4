/*
 * Checks how the diarizer's two models are found, downloaded, repaired and loaded, without leaving
 * the machine. The suite writes one pair of template models; each test offers copies of them
 * through the loopback hub, lays them out on disk as if already downloaded, or does both, and then
 * calls the loader. Results are read from three places: the folders on disk, the hub's request
 * list and the recorded log. Environment variables, the base URL override and the offline switch
 * are process-wide, so the fixture sets them up and undoes its changes around each test.
 */
#include "Kestrune/Diarizer/Core/DiarizerModels.h"
#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/ML/MLModelError.h"
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Errors/DiarizerError.h"
#include "OnlineDiarizerTestModels.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LoopbackModelHub.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"
#include "TorchTestModelWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace kestrune::test {
namespace {

using testing::Contains;
using testing::ElementsAre;

constexpr const char* segmentationFolder = "pyannote_segmentation.mlmodelc";
constexpr const char* embeddingFolder = "wespeaker_v2.mlmodelc";

// The online diarizer's two models served by a loopback hub (REGISTRY_URL
// points at it), fetched into a temporary models folder.
class DiarizerModelsTests : public testing::Test {
protected:
    // Shared by the whole suite and not to be changed by a test: damage is done to the copies in
    // repositoryFolder(), since serve() reads its bodies from here.
    static std::filesystem::path templates() {
        return std::filesystem::temp_directory_path() /
               ("kestrune-online-diarizer-models-" + std::to_string(::getpid()));
    }
    static void SetUpTestSuite() {
        std::filesystem::remove_all(templates());
        writeTorchTestModel(templates() / segmentationFolder,
                            OnlineDiarizerTestModels::segmentation());
        writeTorchTestModel(templates() / embeddingFolder, OnlineDiarizerTestModels::embedding());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(templates()); }

    // Members are initialized before this body runs, so savedOverride_ already holds the earlier
    // value when the override is cleared.
    DiarizerModelsTests() { ModelRegistry::restoreBaseURLOverride(std::nullopt); }
    // The offline switch is a static that one test turns on; left on, it would block the downloads
    // of the tests after it. The body runs before the members are destroyed, so root_ is still
    // valid here.
    ~DiarizerModelsTests() override {
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        DownloadUtils::enforceOffline = false;
        std::filesystem::remove_all(root_);
    }

    // Binary mode keeps the bytes unchanged, so the size in a listing equals the length of the
    // body served. A file that cannot be opened reads as an empty string.
    static std::string readFile(const std::filesystem::path& path) {
        std::ifstream input(path, std::ios::binary);
        std::ostringstream content;
        content << input.rdbuf();
        return content.str();
    }

    // Serves the listed models, a folder each.
    void serve(const std::vector<std::string>& models) {
        const std::string id = remotePath(Repo::diarizer);
        nlohmann::json root = nlohmann::json::array();
        for (const std::string& model : models) {
            root.push_back({{"type", "directory"}, {"path", model}});
            nlohmann::json listing = nlohmann::json::array();
            for (const char* file : {testModelFileName, testDescriptionFileName}) {
                const std::string body = readFile(templates() / model / file);
                listing.push_back(
                    {{"type", "file"}, {"path", model + "/" + file}, {"size", body.size()}});
                hub_.setFile(id, model + "/" + file, body);
            }
            hub_.setListing(id, model, listing.dump());
        }
        hub_.setListing(id, "", root.dump());
    }

    // Lays the models out in the repository folder, as a download would.
    void place(const std::vector<std::string>& models) const {
        std::filesystem::create_directories(repositoryFolder());
        for (const std::string& model : models) {
            std::filesystem::copy(templates() / model, repositoryFolder() / model,
                                  std::filesystem::copy_options::recursive);
        }
    }

    // How many times the hub sent the file.
    std::size_t fetches(const std::string& path) const {
        const std::vector<std::string> paths = hub_.requestPaths();
        return std::size_t(
            std::count(paths.begin(), paths.end(),
                       LoopbackModelHub::filePath(remotePath(Repo::diarizer), path)));
    }

    std::filesystem::path repositoryFolder() const { return models_ / "speaker-diarization"; }
    // A folder beside the repository folder; its parent is the models root.
    std::filesystem::path current() const { return models_ / "current"; }

    // Declaration order matters from here on: the override is saved before the constructor clears
    // it, hub_ must exist before registry_ asks for its URL, and root_ comes before models_ and
    // dataHome_, which are built from it.
    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    LoopbackModelHub hub_;
    EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    EnvironmentOverride modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    const std::filesystem::path root_ = temporaryTestFolder("root");
    const std::filesystem::path models_ = root_ / "diar";
    EnvironmentOverride dataHome_{"XDG_DATA_HOME", (root_ / "data").string()};
    // Removed for each test because its mere presence changes the default compute units, and build
    // servers commonly set it.
    EnvironmentOverride ci_{"CI", std::nullopt};
};

TEST_F(DiarizerModelsTests, FetchesIntoTheRepositoryFolderBesideTheGivenOne) {
    serve({segmentationFolder, embeddingFolder});
    const DiarizerModels models = DiarizerModels::download(current());

    EXPECT_TRUE(
        std::filesystem::exists(repositoryFolder() / segmentationFolder / testModelFileName));
    EXPECT_TRUE(std::filesystem::exists(repositoryFolder() / embeddingFolder / testModelFileName));
    EXPECT_FALSE(std::filesystem::exists(current()));
    EXPECT_EQ(models.segmentationModel.folder(), repositoryFolder() / segmentationFolder);
    EXPECT_EQ(models.embeddingModel.folder(), repositoryFolder() / embeddingFolder);
    EXPECT_NE(models.segmentationModel.modelDescription().output("segments"), nullptr);
    EXPECT_EQ(models.segmentationModel.configuration().computeUnits, ml::MLComputeUnits::all);
    EXPECT_GT(models.compilationDuration, 0.0);

    // Present now: a second load fetches nothing.
    const std::size_t requests = hub_.requests().size();
    // Any request at all would raise the count, a listing as well as a file, so this shows that
    // the files on disk are enough.
    DiarizerModels::downloadIfNeeded(current());
    EXPECT_EQ(hub_.requests().size(), requests);
}

TEST_F(DiarizerModelsTests, WithoutAFolderUsesThePackageModelsFolder) {
    serve({segmentationFolder, embeddingFolder});
    // The fixture points XDG_DATA_HOME at root_ / "data", which keeps this test out of the user's
    // real data folder.
    const std::filesystem::path expected =
        root_ / "data" / "Kestrune" / "Models" / "speaker-diarization";
    EXPECT_EQ(DiarizerModels::defaultModelsDirectory(), expected);
    DiarizerModels::load();
    EXPECT_TRUE(std::filesystem::exists(expected / embeddingFolder / testModelFileName));
}

TEST_F(DiarizerModelsTests, FetchesOnlyTheMissingModel) {
    serve({segmentationFolder, embeddingFolder});
    // With one model already in place, the counts tell the two apart: 0 fetches for the
    // segmentation file, 1 for the embedding file.
    place({segmentationFolder});
    DiarizerModels::download(current());
    EXPECT_EQ(fetches(std::string(segmentationFolder) + "/" + testModelFileName), 0u);
    EXPECT_EQ(fetches(std::string(embeddingFolder) + "/" + testModelFileName), 1u);
}

TEST_F(DiarizerModelsTests, AModelTheHubLacksFailsBothAttempts) {
    serve({segmentationFolder});
    const auto log = RecordingLogSink::install();
    EXPECT_ANY_THROW(DiarizerModels::download(current()));
    EXPECT_THAT(log.sink().messages("DiarizerModels"),
                Contains(testing::StartsWith("First load failed: ")));
    // Fetched once per attempt.
    EXPECT_EQ(fetches(std::string(segmentationFolder) + "/" + testModelFileName), 2u);
}

TEST_F(DiarizerModelsTests, ADamagedModelIsRepairedByOneRefetch) {
    serve({segmentationFolder, embeddingFolder});
    place({segmentationFolder, embeddingFolder});
    // The temporary stream is closed at the end of this statement, so the broken content is on
    // disk before the download looks at it. The description file stays intact.
    std::ofstream(repositoryFolder() / embeddingFolder / testModelFileName, std::ios::trunc)
        << "not a TorchScript archive";
    const auto log = RecordingLogSink::install();

    const DiarizerModels models = DiarizerModels::download(current());

    EXPECT_NE(models.embeddingModel.modelDescription().output("embedding"), nullptr);
    for (const char* model : {segmentationFolder, embeddingFolder}) {
        for (const char* file : {testModelFileName, testDescriptionFileName}) {
            // The first attempt finds every file present and fetches none. The repair then deletes
            // the whole repository folder, so the undamaged segmentation model is fetched again
            // too, giving 1 for each of the four files.
            EXPECT_EQ(fetches(std::string(model) + "/" + file), 1u) << model << "/" << file;
        }
    }
    std::vector<RecordedLogEntry> entries;
    for (const RecordedLogEntry& entry : log.sink().entries()) {
        if (entry.category == "DiarizerModels") {
            entries.push_back(entry);
        }
    }
    // The order is part of the check: looking for models, the failed load, the announced
    // re-download, the deleted cache. Other categories are filtered out above so that their
    // entries cannot shift these positions.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].message, "Checking for diarizer models...");
    EXPECT_EQ(entries[1].level, LogLevel::warning);
    EXPECT_THAT(entries[1].message, testing::StartsWith("First load failed: "));
    EXPECT_EQ(entries[2].level, LogLevel::info);
    EXPECT_EQ(entries[2].message, "Deleting cache and re-downloading\u2026");
    EXPECT_EQ(entries[3].message,
              "Successfully deleted corrupted cache at " + repositoryFolder().string());
}

TEST_F(DiarizerModelsTests, OfflineAFailedLoadDeletesNothing) {
    // Nothing is served, so the placed files are the one source there is; deleting them could not
    // be made good while offline.
    place({segmentationFolder, embeddingFolder});
    std::ofstream(repositoryFolder() / embeddingFolder / testModelFileName, std::ios::trunc)
        << "damaged";
    DownloadUtils::enforceOffline = true;
    const auto log = RecordingLogSink::install();

    EXPECT_THROW(DiarizerModels::download(current()), ml::MLModelError);

    // The damaged bytes are still there, which shows that the failed load neither deleted nor
    // rewrote the file.
    EXPECT_EQ(readFile(repositoryFolder() / embeddingFolder / testModelFileName), "damaged");
    EXPECT_TRUE(hub_.requests().empty());
    const std::vector<std::string> messages = log.sink().messages("DiarizerModels");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_THAT(messages[1],
                testing::StartsWith("Offline mode: load failed and re-download blocked. "));
}

TEST_F(DiarizerModelsTests, TheDefaultConfigurationFollowsTheCIVariable) {
    EXPECT_EQ(DiarizerModels::defaultConfiguration().computeUnits, ml::MLComputeUnits::all);
    EXPECT_TRUE(DiarizerModels::defaultConfiguration().allowLowPrecisionAccumulationOnGPU);
    {
        // An empty value counts as set: the variable's presence decides, not its content. The
        // inner block ends this override before the next one begins.
        const EnvironmentOverride empty("CI", "");
        EXPECT_EQ(DiarizerModels::defaultConfiguration().computeUnits,
                  ml::MLComputeUnits::cpuAndNeuralEngine);
        serve({segmentationFolder, embeddingFolder});
        // No configuration is passed, so the loaded model shows that the download falls back to
        // the default one.
        const DiarizerModels models = DiarizerModels::download(current());
        EXPECT_EQ(models.embeddingModel.configuration().computeUnits,
                  ml::MLComputeUnits::cpuAndNeuralEngine);
    }
    const EnvironmentOverride set("CI", "true");
    EXPECT_EQ(DiarizerModels::defaultConfiguration().computeUnits,
              ml::MLComputeUnits::cpuAndNeuralEngine);
}

TEST_F(DiarizerModelsTests, LoadsTwoLocalFoldersWithoutTheHub) {
    ml::MLModelConfiguration configuration;
    configuration.computeUnits = ml::MLComputeUnits::cpuOnly;
    // The given configuration wins over the default, which would be all compute units here because
    // the fixture removes CI.
    const DiarizerModels models = DiarizerModels::load(
        templates() / segmentationFolder, templates() / embeddingFolder, configuration);
    EXPECT_EQ(models.segmentationModel.configuration().computeUnits, ml::MLComputeUnits::cpuOnly);
    EXPECT_GE(models.compilationDuration, 0.0);
    EXPECT_TRUE(hub_.requests().empty());
    // A missing folder is an error right away; local loading does not turn to the hub for a
    // replacement.
    EXPECT_THROW(DiarizerModels::load(root_ / "missing", templates() / embeddingFolder),
                 ml::MLModelError);
}

} // namespace
} // namespace kestrune::test
