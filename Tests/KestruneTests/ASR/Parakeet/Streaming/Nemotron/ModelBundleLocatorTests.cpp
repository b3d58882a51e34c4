/*
 * Checks how ModelBundleLocator turns a model folder into a compiled bundle that MLModel can load:
 * it takes a bundle already there, compiles the package and keeps the result beside it, or falls
 * back to a temporary bundle. One small package is written per suite and copied into an emptied
 * folder for a test, so tests share the template but not their results. The locator is given a
 * logger and, where a test needs it, a compile function that counts calls or a move function that
 * fails. What it logs is read from a recording sink, which has to be installed before the call
 * being checked.
 */
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/ModelBundleLocator.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"
#include "TorchTestModelWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace {
namespace modelBundleLocatorTests {

// Goes both to the locator's logger and to the sink's filter; if the two differed, the filtered
// message list would come back empty.
const char* const category = "NemotronMultilingualStreaming";

// Tests in this suite load this model but never run it, so its arithmetic does not matter, only
// that it compiles.
const test::TestModel identity{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": inputs["x"] + 0}
)",
    {{"x", test::TestFeatureType::float32, {1, 2}}},
    {{"y", test::TestFeatureType::float32, {1, 2}}},
};

class ModelBundleLocatorTests : public testing::Test {
protected:
    // The process id keeps test programs that run at the same time out of each other's package.
    // The package sits in a folder of its own so that teardown can remove that folder whole.
    static std::filesystem::path templatePackage() {
        return std::filesystem::temp_directory_path() /
               ("kestrune-bundle-locator-" + std::to_string(::getpid())) / "model.mlpackage";
    }
    static void SetUpTestSuite() { test::writeTorchTestModel(templatePackage(), identity); }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(templatePackage().parent_path());
    }

    void SetUp() override {
        folder_ = test::temporaryTestFolder("models");
        // A compiled bundle left by an aborted run would be found first, and a test that expects a
        // compilation would fail.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        // These bundles lie outside folder_, so removing the folder does not reach them.
        for (const std::filesystem::path& path : temporaries_) {
            ml::MLModel::removeCompiledModel(path);
        }
    }

    // The name decides what the locator will find: the same template serves as encoder or decoder.
    // A package is a folder, hence the recursive copy.
    void addPackage(const std::string& name) {
        std::filesystem::copy(templatePackage(), folder_ / name,
                              std::filesystem::copy_options::recursive);
    }

    std::filesystem::path folder_;
    std::vector<std::filesystem::path> temporaries_;
};

TEST_F(ModelBundleLocatorTests, CompilesAPackageOnceAndKeepsItBesideThePackage) {
    addPackage("encoder.mlpackage");
    const ModelBundleLocator locator{AppLogger(category)};
    {
        // The inner scope ends this recording, so the sink installed further down sees the second
        // call alone.
        const auto logs = test::RecordingLogSink::install();
        const std::filesystem::path bundle =
            locator.locate(folder_, "encoder.mlmodelc", "encoder.mlpackage");
        EXPECT_EQ(bundle, folder_ / "encoder.mlmodelc");
        EXPECT_EQ(logs.sink().messages(category),
                  (std::vector<std::string>{
                      "Compiling encoder.mlpackage to .mlmodelc (first run only)..."}));
        // A complete bundle that loads, and no staging folder left over.
        EXPECT_NO_THROW(ml::MLModel::load(bundle));
        // Compiling must leave the source package as it was.
        EXPECT_TRUE(std::filesystem::exists(folder_ / "encoder.mlpackage" / "model.pt"));
        // The two entries are encoder.mlpackage and encoder.mlmodelc; a leftover staging folder
        // would make three.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                                std::filesystem::directory_iterator()),
                  2);
    }
    const auto logs = test::RecordingLogSink::install();
    EXPECT_EQ(locator.locate(folder_, "encoder.mlmodelc", "encoder.mlpackage"),
              folder_ / "encoder.mlmodelc");
    // A compilation logs a message, so an empty log shows that the second call reused the bundle.
    EXPECT_TRUE(logs.sink().entries().empty());
}

TEST_F(ModelBundleLocatorTests, TheCompiledBundleWinsWithoutCompiling) {
    addPackage("decoder.mlpackage");
    // An empty folder is enough, because the locator goes by the bundle's name and does not load
    // it.
    std::filesystem::create_directories(folder_ / "decoder.mlmodelc");
    int compilations = 0;
    // The compile function only counts; its return value is never used if the test passes. It
    // captures the counter by reference, so the counter is declared before the locator.
    const ModelBundleLocator locator(AppLogger(category),
                                     [&](const std::filesystem::path& package) {
                                         ++compilations;
                                         return package;
                                     });
    const auto logs = test::RecordingLogSink::install();
    EXPECT_EQ(locator.locate(folder_, "decoder.mlmodelc", "decoder.mlpackage"),
              folder_ / "decoder.mlmodelc");
    EXPECT_EQ(compilations, 0);
    EXPECT_TRUE(logs.sink().entries().empty());
}

TEST_F(ModelBundleLocatorTests, AnUncachableCompilationUsesTheTemporaryBundleEachTime) {
    addPackage("encoder.mlpackage");
    // The empty second argument keeps the normal compilation, and only the move beside the package
    // is made to fail.
    const ModelBundleLocator locator(
        AppLogger(category), {},
        [](const std::filesystem::path& from, const std::filesystem::path& to) {
            // The text given here becomes part of the exception's what(), which is how "read-only"
            // reaches the warning checked below.
            throw std::filesystem::filesystem_error(
                "read-only", from, to, std::make_error_code(std::errc::read_only_file_system));
        });
    for (int load = 0; load < 2; ++load) {
        const auto logs = test::RecordingLogSink::install();
        const std::filesystem::path bundle =
            locator.locate(folder_, "encoder.mlmodelc", "encoder.mlpackage");
        // Noted before the checks, so the bundle is removed even when an assertion ends the test
        // early.
        temporaries_.push_back(bundle);
        EXPECT_NE(bundle.parent_path(), folder_);
        EXPECT_EQ(bundle.filename(), "encoder.mlmodelc");
        EXPECT_NO_THROW(ml::MLModel::load(bundle));
        EXPECT_FALSE(std::filesystem::exists(folder_ / "encoder.mlmodelc"));
        const std::vector<test::RecordedLogEntry> entries = logs.sink().entries();
        // The second entry is read next, so a shorter list has to stop the test here.
        ASSERT_EQ(entries.size(), 2U);
        EXPECT_EQ(entries[1].level, LogLevel::warning);
        EXPECT_TRUE(
            entries[1].message.starts_with("Could not cache compiled model next to .mlpackage ("));
        EXPECT_NE(entries[1].message.find("read-only"), std::string::npos);
        EXPECT_TRUE(entries[1].message.ends_with("); using temp path."));
    }
    // With nothing cached, each call compiles again into a place of its own and leaves the earlier
    // bundle alone.
    EXPECT_NE(temporaries_[0], temporaries_[1]);
}

TEST_F(ModelBundleLocatorTests, MissingModelsAndBrokenPackagesAreErrors) {
    const ModelBundleLocator locator{AppLogger(category)};
    try {
        locator.locate(folder_, "joint.mlmodelc", "joint.mlpackage");
        FAIL() << "found a joint";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.message(),
                  "Could not find joint.mlmodelc or joint.mlpackage in " + folder_.string());
    }
    // A package whose model does not load is not compiled, and nothing is cached.
    std::filesystem::create_directories(folder_ / "joint.mlpackage");
    // The package exists but is empty, so the error comes from the model layer and not from the
    // search for files.
    EXPECT_THROW(locator.locate(folder_, "joint.mlmodelc", "joint.mlpackage"), ml::MLModelError);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "joint.mlmodelc"));
}

TEST_F(ModelBundleLocatorTests, MovingAcrossFileSystemsStagesBesideTheTarget) {
    struct stat temporary {};
    struct stat memory {};
    // On a shared device a plain rename would succeed and the test would show nothing, so it is
    // skipped there, as it is where /dev/shm cannot be read.
    if (::stat(std::filesystem::temp_directory_path().c_str(), &temporary) != 0 ||
        ::stat("/dev/shm", &memory) != 0 || temporary.st_dev == memory.st_dev) {
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    }
    const std::filesystem::path compiled = ml::MLModel::compileModel(templatePackage());
    const std::filesystem::path target =
        std::filesystem::path("/dev/shm") / ("kestrune-bundle-" + std::to_string(::getpid()));
    std::filesystem::remove_all(target);
    std::filesystem::create_directories(target);
    ModelBundleLocator::moveIntoPlace(compiled, target / "model.mlmodelc");
    EXPECT_NO_THROW(ml::MLModel::load(target / "model.mlmodelc"));
    // The move also clears away the folder that held the compiled bundle, not just the bundle.
    EXPECT_FALSE(std::filesystem::exists(compiled.parent_path()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target),
                            std::filesystem::directory_iterator()),
              1);
    // The target lies outside folder_, so TearDown would leave it behind.
    std::filesystem::remove_all(target);
}

} // namespace modelBundleLocatorTests
} // namespace
} // namespace kestrune
