/*
 * Checks how VadManager finds its model when it is given a folder and not a loaded model: from the
 * cache, by download, again after damage, and offline. A loopback hub serves the same files that
 * the fixture writes to a template folder, so a test can compare what arrived with what was served
 * and count the requests. Registry address and offline switch are process-wide, so the fixture
 * sets them up before each test and puts them back afterwards.
 */
#include "Kestrune/ModelNames.h"
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Download/OfflineError.h"
#include "Kestrune/VAD/VadManager.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LoopbackModelHub.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"
#include "VadTestModels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace kestrune {
namespace {

using test::EnvironmentOverride;
using test::LoopbackModelHub;
using testing::Contains;
using testing::IsEmpty;
using testing::StartsWith;

// Reads in binary so that sizes and comparisons count exact bytes. A file that cannot be opened
// gives an empty string and no error.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream input(path, std::ios::binary);
    std::ostringstream content;
    content << input.rdbuf();
    return content.str();
}

// The voice-activity repository served by a loopback hub from a
// Silero-shaped model folder; the detector's base folder is temporary.
class VadModelLoadingTests : public testing::Test {
protected:
    // Builds two listings: the root names just the model directory, and the directory names its
    // files. Size and content come from the same string, so the size listed always agrees with the
    // bytes served. The override is cleared first so that it cannot win over the hub address set
    // in the environment.
    VadModelLoadingTests() {
        ModelRegistry::restoreBaseURLOverride(std::nullopt);
        test::writeTorchTestModel(template_, test::sileroShapedModel);
        hub_.setListing(repoId_, "",
                        nlohmann::json::array({{{"type", "directory"}, {"path", name_}}}).dump());
        nlohmann::json files = nlohmann::json::array();
        for (const char* file : {test::testModelFileName, test::testDescriptionFileName}) {
            const std::string body = readFile(template_ / file);
            files.push_back(
                {{"type", "file"}, {"path", name_ + "/" + file}, {"size", body.size()}});
            hub_.setFile(repoId_, name_ + "/" + file, body);
        }
        hub_.setListing(repoId_, name_, files.dump());
    }
    ~VadModelLoadingTests() override {
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        DownloadUtils::enforceOffline = false;
        std::filesystem::remove_all(template_);
        std::filesystem::remove_all(base_);
    }

    // Copies the files directly inside the template. Without copy options an existing target file
    // is an error, so call this once per test and before the manager is built.
    void placeCachedModel() {
        std::filesystem::create_directories(modelFolder_);
        std::filesystem::copy(template_, modelFolder_);
    }

    // Counts exact matches of the full request path, so listing requests and other files do not
    // add to the number.
    std::size_t requestsOf(const std::string& file) const {
        const std::vector<std::string> paths = hub_.requestPaths();
        return static_cast<std::size_t>(std::count(
            paths.begin(), paths.end(), LoopbackModelHub::filePath(repoId_, name_ + "/" + file)));
    }

    static void expectWorking(VadManager& manager) {
        EXPECT_TRUE(manager.isAvailable());
        EXPECT_GT(manager.processChunk(std::vector<float>(4096, 0.5f)).probability, 0.99f);
    }

    // The order of these members matters, since they are initialized from top to bottom: the
    // override is saved before the constructor body clears it, the hub exists before its address
    // is read, and base_ and name_ come before the folder built from them.
    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    LoopbackModelHub hub_;
    EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    EnvironmentOverride modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    const std::string repoId_ = remotePath(Repo::vad);
    const std::string name_{ModelNames::VAD::sileroVadFile};
    const std::filesystem::path template_ = test::temporaryTestFolder("template");
    const std::filesystem::path base_ = test::temporaryTestFolder("Kestrune");
    const std::filesystem::path modelFolder_ = base_ / "Models" / folderName(Repo::vad) / name_;
    const VadConfig config_{0.85f, false, ml::MLComputeUnits::cpuOnly};
};

TEST_F(VadModelLoadingTests, ACachedModelLoadsWithoutTheHub) {
    placeCachedModel();
    const auto logs = test::RecordingLogSink::install();

    VadManager manager(config_, base_);

    expectWorking(manager);
    // No request at all, not even a listing: a complete cached model is enough.
    EXPECT_THAT(hub_.requests(), IsEmpty());
    const std::vector<std::string> messages = logs.sink().messages("VadManager");
    EXPECT_THAT(messages, Contains("VAD model loaded successfully"));
    EXPECT_THAT(messages, Contains(StartsWith("VAD system initialized in ")));
}

TEST_F(VadModelLoadingTests, AMissingModelIsDownloadedWithProgress) {
    std::vector<double> fractions;
    VadManager manager(config_, base_, [&](const DownloadProgress& progress) {
        fractions.push_back(progress.fractionCompleted);
    });

    expectWorking(manager);
    EXPECT_EQ(readFile(modelFolder_ / test::testModelFileName),
              readFile(template_ / test::testModelFileName));
    // Must be an ASSERT, because back() on an empty vector is undefined behavior.
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
}

TEST_F(VadModelLoadingTests, ADamagedModuleIsFetchedOnceMore) {
    placeCachedModel();
    // Truncating keeps the file present but unreadable as a module, so a check for existence alone
    // would accept it and only loading can reveal the damage.
    std::ofstream(modelFolder_ / test::testModelFileName, std::ios::trunc) << "not a module";

    VadManager manager(config_, base_);

    expectWorking(manager);
    // The cached copy was placed without the hub, so the one request is the repair itself.
    EXPECT_EQ(requestsOf(test::testModelFileName), 1u);
}

TEST_F(VadModelLoadingTests, OfflineAMissingModelFailsWithTheHubsError) {
    DownloadUtils::enforceOffline = true;
    // The constructor throws the hub's own OfflineError, not a VadError, and no request goes out
    // before it.
    EXPECT_THROW(VadManager(config_, base_), OfflineError);
    EXPECT_THAT(hub_.requests(), IsEmpty());
}

TEST_F(VadModelLoadingTests, WithoutAFolderTheUsersDataFolderIsUsed) {
    // The override has to stay in scope while the manager is built. With no folder given, a
    // Kestrune level is added under the data folder, where a given folder is followed directly by
    // Models.
    const EnvironmentOverride dataHome("XDG_DATA_HOME", base_.string());

    VadManager manager(config_);

    expectWorking(manager);
    EXPECT_TRUE(std::filesystem::exists(base_ / "Kestrune" / "Models" / folderName(Repo::vad) /
                                        name_ / test::testModelFileName));
}

} // namespace
} // namespace kestrune
