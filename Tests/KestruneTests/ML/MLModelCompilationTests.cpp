/*
 * Compiles a model package into a bundle in a temporary folder, runs the bundle, and removes it
 * again. Each test writes its package below the fixture's own folder and counts the compilation
 * folders before and after, so both a successful removal and a failed compilation must bring the
 * count back to where it began.
 */
#include "Kestrune/ML/MLModel.h"
#include "Support/TemporaryTestFolder.h"
#include "TorchTestModelWriter.h"

#include <gtest/gtest.h>

namespace kestrune::ml {
namespace {

const test::TestModel doubling{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": inputs["x"] * 2}
)",
    {{"x", test::TestFeatureType::float32, {1, 2}}},
    {{"y", test::TestFeatureType::float32, {1, 2}}},
};

// The temporary folders compilations have left.
std::size_t compilationFolders() {
    // The temporary directory is shared with other processes, so the tests compare this count with
    // an earlier one and do not expect a fixed number.
    std::size_t count = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
        if (entry.path().filename().string().starts_with("kestrune-compile-")) {
            ++count;
        }
    }
    return count;
}

class MLModelCompilationTests : public testing::Test {
protected:
    void SetUp() override {
        folder_ = test::temporaryTestFolder("models");
        // Clears what an interrupted run may have left; remove_all does not fail when the folder
        // is absent.
        std::filesystem::remove_all(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
};

TEST_F(MLModelCompilationTests, APackageBecomesACompiledBundleInATemporaryFolder) {
    const std::filesystem::path package = folder_ / "encoder.mlpackage";
    test::writeTorchTestModel(package, doubling);
    const std::size_t before = compilationFolders();

    const std::filesystem::path bundle = MLModel::compileModel(package);
    EXPECT_EQ(bundle.filename(), "encoder.mlmodelc");
    // The bundle must not land beside the package.
    EXPECT_NE(bundle.parent_path(), folder_);
    EXPECT_EQ(compilationFolders(), before + 1);
    MLMultiArray input({1, 2}, MLMultiArrayDataType::float32);
    // Element 1 is set to 3 and the module doubles it, so 6 is expected below.
    input.setValue(1, 3);
    const MLDictionaryFeatureProvider output = MLModel::load(bundle).prediction(
        MLDictionaryFeatureProvider(MLFeatureDictionary{{"x", MLFeatureValue(input)}}));
    EXPECT_EQ(output.featureValue("y")->multiArrayValue()->value(1), 6);
    // Compiling leaves the package's own module in place.
    EXPECT_TRUE(std::filesystem::exists(package / MLModel::modelFileName));

    // Takes the bundle's path but removes the temporary folder around it as well.
    MLModel::removeCompiledModel(bundle);
    EXPECT_FALSE(std::filesystem::exists(bundle.parent_path()));
    EXPECT_EQ(compilationFolders(), before);
}

TEST_F(MLModelCompilationTests, APackageThatDoesNotLoadIsNotCompiled) {
    // The folder exists but is empty, so the failure comes from its contents and not from a
    // missing path.
    const std::filesystem::path package = folder_ / "joint.mlpackage";
    std::filesystem::create_directories(package);
    const std::size_t before = compilationFolders();
    try {
        MLModel::compileModel(package);
        FAIL() << "compiled";
    } catch (const MLModelError& error) {
        EXPECT_EQ(error.code(), MLModelError::Code::io);
        EXPECT_EQ(error.modelFolder(), package);
    }
    // A description without its module fails too.
    test::writeTorchTestModel(package, doubling);
    std::filesystem::remove(package / MLModel::modelFileName);
    EXPECT_THROW(MLModel::compileModel(package), MLModelError);
    // Neither of the two failed attempts may leave its temporary folder behind.
    EXPECT_EQ(compilationFolders(), before);
}

} // namespace
} // namespace kestrune::ml
