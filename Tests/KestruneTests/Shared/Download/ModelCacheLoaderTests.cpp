#include "Kestrune/ModelNames.h"
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Download/ModelCacheLoader.h"
#include "Kestrune/Shared/Download/OfflineError.h"
#include "Kestrune/Shared/Download/RepositoryDownloader.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LoopbackModelHub.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"
#include "TorchTestModelWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace kestrune {
namespace {

using test::EnvironmentOverride;
using test::LoopbackModelHub;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream input(path, std::ios::binary);
    std::ostringstream content;
    content << input.rdbuf();
    return content.str();
}

const test::TestModel identityModel{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": inputs["x"] + 0}
)",
    {{"x", test::TestFeatureType::float32, {1, 4}}},
    {{"y", test::TestFeatureType::float32, {1, 4}}},
};

// The voice-activity repository served by a loopback hub from a model folder
// written by the test-model writer; the cache is a temporary folder.
class ModelCacheLoaderTests : public testing::Test {
protected:
    ModelCacheLoaderTests() {
        ModelRegistry::restoreBaseURLOverride(std::nullopt);
        test::writeTorchTestModel(template_, identityModel);
        const std::string id = remotePath(repo_);
        hub_.setListing(id, "",
                        nlohmann::json::array({{{"type", "directory"}, {"path", name_}}}).dump());
        nlohmann::json files = nlohmann::json::array();
        for (const char* file : {test::testModelFileName, test::testDescriptionFileName}) {
            const std::string body = readFile(template_ / file);
            files.push_back(
                {{"type", "file"}, {"path", name_ + "/" + file}, {"size", body.size()}});
            hub_.setFile(id, name_ + "/" + file, body);
        }
        hub_.setListing(id, name_, files.dump());
    }
    ~ModelCacheLoaderTests() override {
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        DownloadUtils::enforceOffline = false;
        std::filesystem::remove_all(template_);
        std::filesystem::remove_all(models_);
    }

    std::map<std::string, ml::MLModel> load(std::vector<DownloadProgress>* reports = nullptr) {
        const DownloadProgressHandler handler = [reports](const DownloadProgress& progress) {
            if (reports != nullptr) {
                reports->push_back(progress);
            }
        };
        return loader_.loadModels(repo_, {name_}, models_, ml::MLComputeUnits::cpuOnly,
                                  std::nullopt, handler);
    }

    void placeCachedModel() {
        std::filesystem::create_directories(repositoryFolder_);
        std::filesystem::copy(template_, repositoryFolder_ / name_);
    }

    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    LoopbackModelHub hub_;
    EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    EnvironmentOverride modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    const Repo repo_ = Repo::vad;
    const std::string name_ = *ModelNames::getRequiredModelNames(Repo::vad, std::nullopt).begin();
    const std::filesystem::path template_ = test::temporaryTestFolder("template");
    const std::filesystem::path models_ = test::temporaryTestFolder("Models");
    const std::filesystem::path repositoryFolder_ = models_ / folderName(Repo::vad);
    const HubSession session_{std::nullopt, std::chrono::seconds(1800)};
    const RepositoryDownloader downloader_{
        session_, [](std::chrono::duration<double>, const std::stop_token&) {
        }};
    const ModelCacheLoader loader_{
        [this](Repo repo, const std::filesystem::path& directory,
               std::optional<std::string_view> variant, const ModelNameSet& additional,
               const DownloadProgressHandler& handler) {
            downloader_.downloadRepo(repo, directory, variant, additional, handler);
        },
        [](const std::filesystem::path& folder, const ml::MLModelConfiguration& configuration) {
            return ml::MLModel::load(folder, configuration);
        }};
};

TEST_F(ModelCacheLoaderTests, ACachedRepositoryLoadsWithoutTheHub) {
    placeCachedModel();
    std::vector<DownloadProgress> reports;

    const std::map<std::string, ml::MLModel> models = load(&reports);

    EXPECT_EQ(models.size(), 1u);
    EXPECT_TRUE(models.contains(name_));
    EXPECT_THAT(hub_.requests(), IsEmpty());
    EXPECT_THAT(reports, ElementsAre(DownloadProgress{0.5, DownloadPhase::downloading(0, 0)},
                                     DownloadProgress{0.5, DownloadPhase::compiling(name_)},
                                     DownloadProgress{1.0, DownloadPhase::compiling("")}));
}

TEST_F(ModelCacheLoaderTests, AMissingRepositoryIsDownloadedThenLoaded) {
    std::vector<DownloadProgress> reports;

    const std::map<std::string, ml::MLModel> models = load(&reports);

    EXPECT_TRUE(models.contains(name_));
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), (DownloadProgress{0.0, DownloadPhase::listing()}));
    EXPECT_EQ(reports[reports.size() - 2],
              (DownloadProgress{0.5, DownloadPhase::compiling(name_)}));
    EXPECT_EQ(reports.back(), (DownloadProgress{1.0, DownloadPhase::compiling("")}));
}

TEST_F(ModelCacheLoaderTests, AModelWithoutItsModuleIsRepairedOnceFromTheHub) {
    placeCachedModel();
    std::filesystem::remove(repositoryFolder_ / name_ / test::testModelFileName);
    const auto logs = test::RecordingLogSink::install();

    const std::map<std::string, ml::MLModel> models = load();

    EXPECT_TRUE(models.contains(name_));
    const std::vector<std::string> messages = logs.sink().messages("DownloadUtils");
    EXPECT_THAT(messages, Contains("First load failed: Missing model.pt in model: " + name_));
    EXPECT_THAT(messages, Contains("Deleting cache and re-downloading\u2026"));
    EXPECT_THAT(messages,
                Contains("Successfully deleted corrupted cache at " + repositoryFolder_.string()));
    EXPECT_THAT(hub_.requestPaths(),
                Contains(LoopbackModelHub::filePath(remotePath(repo_), name_ + "/model.pt")));
}

TEST_F(ModelCacheLoaderTests, OfflineModeNeitherDownloadsNorRepairs) {
    DownloadUtils::enforceOffline = true;
    try {
        load();
        FAIL() << "a missing model must fail offline";
    } catch (const OfflineError& error) {
        EXPECT_EQ(error.kind(), OfflineError::Kind::modelMissing);
        EXPECT_EQ(error.missing(), std::vector<std::string>{name_});
    }
    EXPECT_THAT(hub_.requests(), IsEmpty());
}

} // namespace
} // namespace kestrune
