/*
 * Runs the download path of the LS-EEND model against a local HTTP hub instead of the public one.
 * The fixture points the registry address and the data folder at temporary places, and each test
 * calls serve to decide whether the hub lists the model files before it loads anything. One test
 * follows a fetch into the default models folder and its reuse from there, the other a listing
 * that leaves the model out.
 */
#include "Kestrune/Diarizer/LS-EEND/LSEENDDiarizer.h"
#include "Kestrune/Diarizer/LS-EEND/LSEENDError.h"
#include "Kestrune/Diarizer/LS-EEND/LSEENDModel.h"
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Repo.h"
#include "LSEENDTestSupport.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LoopbackModelHub.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace kestrune {
namespace {
namespace lSEENDModelHubTests {

using ModelNames::LSEEND::StepSize;
using ModelNames::LSEEND::Variant;

constexpr const char* bundlePath = "optimized/ami/100ms/ls_eend_ami_100ms.mlmodelc";

// Opened in binary mode so that the model's bytes, and the size listed for them, are unchanged on
// platforms that translate line ends.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream input(path, std::ios::binary);
    std::ostringstream content;
    content << input.rdbuf();
    return content.str();
}

// The ami bundle served by a loopback hub; the models folder is the
// default one under a temporary XDG_DATA_HOME.
class LSEENDModelHubTests : public testing::Test {
protected:
    // Members are initialised before this body runs, so savedOverride_ already holds the earlier
    // override when it is cleared here. The destructor puts it back, which keeps later tests in
    // the process unaffected.
    LSEENDModelHubTests() { ModelRegistry::restoreBaseURLOverride(std::nullopt); }
    ~LSEENDModelHubTests() override {
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        std::filesystem::remove_all(root_);
    }

    // With `withModel` false the hub still answers the listing request, but with an empty array,
    // so the download has nothing to fetch and does not fail by itself. Otherwise the listed size
    // comes from the same bytes that are served, which keeps the two in agreement.
    void serve(bool withModel) {
        const std::string id = remotePath(Repo::lseendAmi);
        nlohmann::json listing = nlohmann::json::array();
        if (withModel) {
            for (const char* file : {test::testModelFileName, test::testDescriptionFileName}) {
                const std::string body = readFile(test::lseendModelFolder() / file);
                const std::string path = std::string(bundlePath) + "/" + file;
                listing.push_back({{"type", "file"}, {"path", path}, {"size", body.size()}});
                hub_.setFile(id, path, body);
            }
        }
        hub_.setListing(id, bundlePath, listing.dump());
    }

    std::filesystem::path modelsFolder() const { return root_ / "data" / "Kestrune" / "Models"; }

    // The order of these members matters: hub_ must exist before registry_ asks for its base URL,
    // and root_ before dataHome_ builds a path from it. Destruction runs the other way, so the
    // environment overrides end before the hub does.
    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    test::LoopbackModelHub hub_;
    test::EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    test::EnvironmentOverride modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    const std::filesystem::path root_ = test::temporaryTestFolder("root");
    test::EnvironmentOverride dataHome_{"XDG_DATA_HOME", (root_ / "data").string()};
};

TEST_F(LSEENDModelHubTests, FetchesTheBundleOnceIntoTheModelsFolder) {
    serve(true);
    const auto logs = test::RecordingLogSink::install();
    int reports = 0;
    const auto model = LSEENDModel::loadFromHuggingFace(
        Variant::ami, StepSize::step100ms, std::nullopt, ml::MLComputeUnits::cpuOnly,
        [&](const DownloadProgress&) { ++reports; });
    EXPECT_EQ(model->metadata(), test::lseendTestMetadata());
    EXPECT_GT(reports, 0);
    EXPECT_TRUE(std::filesystem::exists(modelsFolder() / "ls-eend" / "ami" / bundlePath /
                                        test::testModelFileName));
    const std::filesystem::path bundle = modelsFolder() / "ls-eend" / "ami" / bundlePath;
    // The comparison covers the whole list for this category, so a second message from the load
    // would fail the test too.
    EXPECT_EQ(logs.sink().messages("LS-EEND Model"),
              std::vector<std::string>{"Models not found in cache at " + bundle.string() +
                                       "; downloading " + bundlePath + "…"});
    // Counted after the first load; the diarizer below must find the bundle on disk and leave this
    // number unchanged.
    const std::size_t requests = hub_.requests().size();

    LSEENDDiarizer diarizer;
    diarizer.initialize(Variant::ami, StepSize::step100ms, std::nullopt,
                        ml::MLComputeUnits::cpuOnly, {});
    EXPECT_TRUE(diarizer.isAvailable());
    EXPECT_EQ(hub_.requests().size(), requests);
}

TEST_F(LSEENDModelHubTests, ADownloadWithoutTheModelFailsWithItsPath) {
    serve(false);
    // An explicit folder takes the place of the default one. It lies under root_, so the fixture's
    // destructor removes it as well.
    const std::filesystem::path cache = root_ / "cache";
    try {
        (void)LSEENDModel::loadFromHuggingFace(Variant::ami, StepSize::step100ms, cache,
                                               ml::MLComputeUnits::cpuOnly, {});
        ADD_FAILURE();
    } catch (const LSEENDError& error) {
        EXPECT_EQ(error.errorCase(), LSEENDError::Case::initializationFailed);
        EXPECT_EQ(std::string(error.what()), "HF download completed but mlmodelc missing at " +
                                                 (cache / "ls-eend" / "ami" / bundlePath).string() +
                                                 ". Expected HF path: " + bundlePath);
    }
    // The cache folder is there even though the load failed, so its presence alone does not mean
    // that a model was fetched.
    EXPECT_TRUE(std::filesystem::is_directory(cache));
}

} // namespace lSEENDModelHubTests
} // namespace
} // namespace kestrune
