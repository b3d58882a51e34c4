/*
 * Loads one small model through the cache loader and checks when it uses the cache, downloads,
 * repairs a broken cache or fails offline. The fixture writes a template model, serves its files
 * from a loopback hub through an environment variable, and gives the loader a real downloader and
 * a real model load. Tests prepare the cache folder first, then call load and inspect the models,
 * progress reports, log messages and hub requests. The base URL override and the offline flag are
 * shared by the whole process, so the destructor puts them back. The concurrent test goes through
 * DownloadUtils instead of the fixture's loader.
 */
#include "Kestrune/ModelNames.h"
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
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

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>

namespace kestrune {
namespace {
namespace modelCacheLoaderTests {

using test::EnvironmentOverride;
using test::LoopbackModelHub;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

// Reads in binary mode, so the body served by the hub and the size in its listing match the file
// byte for byte. A file that cannot be opened gives an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream input(path, std::ios::binary);
    std::ostringstream content;
    content << input.rdbuf();
    return content.str();
}

// Adding 0 returns the input values unchanged, so the model is about the smallest that still has a
// real input and output, each 1 by 4 floats.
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
    // The members below are already built here, so the old override is saved before it is cleared
    // and the hub is ready for its files. The root listing names one folder; that folder's own
    // listing names the module and the description file, each with its real size.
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
    // Runs after a failed test too, so an offline flag set by one test does not carry over to the
    // next.
    ~ModelCacheLoaderTests() override {
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        DownloadUtils::enforceOffline = false;
        std::filesystem::remove_all(template_);
        std::filesystem::remove_all(models_);
    }

    // Asks for the single required model on the CPU. The handler is passed even when reports is
    // null, and then drops what it receives.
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
        // The copy creates the model folder itself but not its parents, so the repository folder
        // has to exist first.
        std::filesystem::create_directories(repositoryFolder_);
        std::filesystem::copy(template_, repositoryFolder_ / name_);
    }

    // Members are built in the order they are declared, and that order matters: the override is
    // saved before the constructor clears it, the hub exists before its URL goes into the
    // environment, and the session comes before the downloader that takes it.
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
    // The wait callback returns at once, so a retry would not slow the tests down.
    const RepositoryDownloader downloader_{
        session_, [](std::chrono::duration<double>, const std::stop_token&) {
        }};
    // The loader takes its download and load steps as callbacks. The first captures this and uses
    // downloader_, which is declared earlier and so outlives the loader.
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

// With the model in place there is no listing report: progress starts at 0.5 with zero files to
// download, names the model being compiled, and ends at 1.0 with an empty name.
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
    // The number of download reports in the middle is left open. Three or more keeps the size() -
    // 2 index below in range.
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), (DownloadProgress{0.0, DownloadPhase::listing()}));
    EXPECT_EQ(reports[reports.size() - 2],
              (DownloadProgress{0.5, DownloadPhase::compiling(name_)}));
    EXPECT_EQ(reports.back(), (DownloadProgress{1.0, DownloadPhase::compiling("")}));
}

TEST_F(ModelCacheLoaderTests, AModelWithoutItsModuleIsRepairedOnceFromTheHub) {
    placeCachedModel();
    // The model folder stays, so the cache still looks complete by name; the fault shows when the
    // model is loaded, which starts the repair.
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

TEST_F(ModelCacheLoaderTests, AFileWhereTheModelFolderBelongsIsRepairedFromTheHub) {
    std::filesystem::create_directories(repositoryFolder_);
    // The model's name exists in the cache but belongs to a plain file, so the repair has to
    // replace it with a folder.
    std::ofstream(repositoryFolder_ / name_) << "not a model";
    const auto logs = test::RecordingLogSink::install();

    const std::map<std::string, ml::MLModel> models = load();

    EXPECT_TRUE(models.contains(name_));
    EXPECT_TRUE(std::filesystem::is_directory(repositoryFolder_ / name_));
    EXPECT_THAT(logs.sink().messages("DownloadUtils"),
                Contains("First load failed: Model path is not a directory: " + name_));
}

// A cache that holds every required name but cannot be loaded: offline, the
// failure is logged and thrown as it is, and the cache is left alone.
TEST_F(ModelCacheLoaderTests, OfflineModeReportsABrokenCacheWithoutRepairingIt) {
    // Each case damages a freshly placed cache in its own way and gives the description expected
    // both in the thrown error and in the log line.
    struct Case {
        std::string label;
        std::function<void(const std::filesystem::path& modelFolder)> breakCache;
        std::string description;
    };
    const Case cases[] = {
        {"file in place of the model folder",
         [](const std::filesystem::path& modelFolder) {
             // The folder has to go first, since a stream cannot open a path that is a directory.
             std::filesystem::remove_all(modelFolder);
             std::ofstream(modelFolder) << "not a model";
         },
         "Model path is not a directory: " + name_},
        {"model folder without its module",
         [](const std::filesystem::path& modelFolder) {
             std::filesystem::remove(modelFolder / test::testModelFileName);
         },
         "Missing model.pt in model: " + name_},
    };
    DownloadUtils::enforceOffline = true;
    for (const Case& entry : cases) {
        // Clears what the previous case left. After the first case a plain file stands where the
        // folder belongs, and the copy would fail on it.
        std::filesystem::remove_all(repositoryFolder_);
        placeCachedModel();
        entry.breakCache(repositoryFolder_ / name_);
        // Installed inside the loop, so the messages read below belong to this case.
        const auto logs = test::RecordingLogSink::install();
        try {
            load();
            // ADD_FAILURE records the failure and carries on, so the remaining case still runs;
            // FAIL would leave the test here.
            ADD_FAILURE() << entry.label << ": a broken cache must fail";
        } catch (const PlatformError& error) {
            EXPECT_EQ(error.domain(), "NSCocoaErrorDomain") << entry.label;
            EXPECT_EQ(error.code(), 259) << entry.label;
            EXPECT_EQ(error.description(), entry.description) << entry.label;
        }
        const std::vector<std::string> messages = logs.sink().messages("DownloadUtils");
        EXPECT_THAT(messages, Contains("Offline mode: load failed and re-download blocked. " +
                                       entry.description))
            << entry.label;
        EXPECT_THAT(messages, Not(Contains("Deleting cache and re-downloading\u2026")))
            << entry.label;
        // Either a file or a folder counts here, as the first case leaves a file under this name.
        EXPECT_TRUE(std::filesystem::exists(repositoryFolder_ / name_)) << entry.label;
    }
    EXPECT_THAT(hub_.requests(), IsEmpty());
}

// No cache is placed, so this takes the missing-model path: the error lists the absent names,
// unlike the load failure a broken cache gives.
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

// Two loads of one repository at once: the second waits for the first and
// finds its download in the cache, so the hub sends every file once.
TEST_F(ModelCacheLoaderTests, ConcurrentLoadsOfOneRepositoryDownloadOnce) {
    const std::string id = remotePath(repo_);
    const std::string modulePath =
        LoopbackModelHub::filePath(id, name_ + "/" + test::testModelFileName);
    const std::string rootListing = LoopbackModelHub::listingPath(id, "");
    // Set before any load starts, so the first download stops at the module and stays unfinished
    // while the second load begins.
    hub_.hold(modulePath);
    const auto loadShared = [this](std::vector<DownloadProgress>* reports) {
        const DownloadProgressHandler handler = [reports](const DownloadProgress& progress) {
            reports->push_back(progress);
        };
        // Both threads enter through the shared static function, and each writes to its own report
        // vector, so the handlers need no lock.
        return DownloadUtils::loadModels(repo_, {name_}, models_, ml::MLComputeUnits::cpuOnly,
                                         std::nullopt, handler);
    };
    // Declared before the futures: a future from std::async waits for its task when destroyed, so
    // the vectors outlive the threads that fill them.
    std::vector<DownloadProgress> firstReports;
    std::vector<DownloadProgress> secondReports;

    std::future<std::map<std::string, ml::MLModel>> first =
        std::async(std::launch::async, loadShared, &firstReports);
    // Waits until the first load has asked for the module, so the second one surely starts during
    // the download. The result is only stored here, because leaving the test early would keep the
    // request held while the futures wait for their tasks.
    const bool firstIsDownloading = hub_.waitForRequests(modulePath, 1, std::chrono::seconds(30));
    std::future<std::map<std::string, ml::MLModel>> second =
        std::async(std::launch::async, loadShared, &secondReports);
    // While the first download is held, an unguarded second load would list
    // the repository again.
    const bool secondListed = hub_.waitForRequests(rootListing, 2, std::chrono::milliseconds(500));
    // Has to come before first.get(), which would otherwise wait for a download that is still
    // held.
    hub_.release();
    const std::map<std::string, ml::MLModel> firstModels = first.get();
    const std::map<std::string, ml::MLModel> secondModels = second.get();

    EXPECT_TRUE(firstIsDownloading);
    EXPECT_FALSE(secondListed);
    EXPECT_TRUE(firstModels.contains(name_));
    EXPECT_TRUE(secondModels.contains(name_));
    const std::vector<std::string> paths = hub_.requestPaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), rootListing), 1);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), modulePath), 1);
    ASSERT_FALSE(secondReports.empty());
    // The same opening report as in the cached test, which shows that the second load took the
    // cache path rather than listing and downloading.
    EXPECT_EQ(secondReports.front(), (DownloadProgress{0.5, DownloadPhase::downloading(0, 0)}));
}

} // namespace modelCacheLoaderTests
} // namespace
} // namespace kestrune
