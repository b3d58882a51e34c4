/*
 * Checks how vocabularies and models are read from a model folder, and where that folder's root
 * lies. Each test works on real files in its own temporary folder, which the fixture creates and
 * removes. The model tests write the same small Torch model, which doubles its input, under either
 * a compiled or a package name, then compare what loadModel returns with what is left on disk.
 */
#include "Kestrune/ASR/Shared/BatchModelFolder.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/EnvironmentOverride.h"
#include "Support/TemporaryTestFolder.h"
#include "TorchTestModelWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kestrune {
namespace {

class BatchModelFolderTests : public testing::Test {
protected:
    // folder_ is declared last in the class but is still initialised before this body runs.
    BatchModelFolderTests() { std::filesystem::create_directories(folder_); }
    ~BatchModelFolderTests() override { std::filesystem::remove_all(folder_); }

    void writeVocabulary(const std::string& text) const {
        // Truncation lets one test write several vocabularies in turn. The temporary stream closes
        // at the end of the statement, so the text is on disk before the caller reads it.
        std::ofstream(folder_ / "vocab.json", std::ios::trunc) << text;
    }

    static void writeModel(const std::filesystem::path& folder) {
        test::writeTorchTestModel(folder, test::TestModel{
                                              R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": inputs["x"] * 2}
)",
                                              {{"x", test::TestFeatureType::float32, {1, 2}}},
                                              {{"y", test::TestFeatureType::float32, {1, 2}}},
                                          });
    }

    const std::filesystem::path folder_ = test::temporaryTestFolder("models");
};

TEST_F(BatchModelFolderTests, VocabulariesReadInEitherShape) {
    struct Case {
        std::string json;
        ParakeetVocabulary expected;
    };
    // In an object the key is the id: "7" gives 7 and "+5" gives 5, while "x7", "x" and the empty
    // key are skipped without an error. In an array the position is the id, so "y" gets 2. An
    // empty array is a valid, empty vocabulary.
    const std::vector<Case> cases{
        {R"({"0": "a", "7": "b", "x7": "c", "+5": "d", "": "e"})", {{0, "a"}, {7, "b"}, {5, "d"}}},
        {R"(["w", "x", "y", "z"])", {{0, "w"}, {1, "x"}, {2, "y"}, {3, "z"}}},
        {"[]", {}},
        {R"({"3": "three", "x": "ex"})", {{3, "three"}}},
    };
    for (const Case& entry : cases) {
        writeVocabulary(entry.json);
        EXPECT_EQ(BatchModelFolder::loadVocabulary(folder_), entry.expected) << entry.json;
    }
}

TEST_F(BatchModelFolderTests, VocabulariesOfAnotherShapeAreRefused) {
    // A value that is not a string refuses the whole file, unlike a bad key, which is only
    // skipped. 1e400 is too large for a double, and it must end in the same ASRError as the other
    // cases.
    for (const std::string json :
         {"not json", "42", "\"text\"", R"(["a", 3])", R"({"1": 2})", R"(["a", 1e400])"}) {
        writeVocabulary(json);
        try {
            BatchModelFolder::loadVocabulary(folder_);
            ADD_FAILURE() << json << " was read";
        } catch (const ASRError& error) {
            EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed) << json;
            EXPECT_EQ(error.message(), "Failed to parse vocab.json (expected array or dict)")
                << json;
        }
    }
}

TEST_F(BatchModelFolderTests, AMissingVocabularyIsAFileError) {
    // No vocabulary was written, so the error comes from the file system and is kept apart from
    // the ASRError for unreadable content.
    EXPECT_THROW(BatchModelFolder::loadVocabulary(folder_), std::filesystem::filesystem_error);
}

TEST_F(BatchModelFolderTests, ACompiledModelIsLoadedWhereItLies) {
    writeModel(folder_ / "Encoder.mlmodelc");

    const ml::MLModel model = BatchModelFolder::loadModel(folder_, "Encoder", {}, "Not found: ");

    EXPECT_EQ(model.folder(), folder_ / "Encoder.mlmodelc");
}

TEST_F(BatchModelFolderTests, APackageIsCompiledForOneLoadOnly) {
    writeModel(folder_ / "Encoder.mlpackage");

    const ml::MLModel model = BatchModelFolder::loadModel(
        folder_, "Encoder", {.computeUnits = ml::MLComputeUnits::cpuOnly}, "Not found: ");

    EXPECT_EQ(model.configuration().computeUnits, ml::MLComputeUnits::cpuOnly);
    // The description must still be readable although the compiled folder no longer exists.
    EXPECT_EQ(model.modelDescription().inputs.at(0).name, "x");
    // The compiled copy is gone, and nothing was added beside the package.
    EXPECT_FALSE(std::filesystem::exists(model.folder()));
    // The whole listing is compared, so a leftover under any name would fail the test.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"Encoder.mlpackage"});
}

TEST_F(BatchModelFolderTests, AModelMissingInBothFormsIsNamed) {
    try {
        BatchModelFolder::loadModel(folder_, "Encoder", {}, "Recognizer model not found: ");
        ADD_FAILURE() << "a missing model loaded";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
        // The message is the caller's prefix followed by the bare model name, without an
        // extension.
        EXPECT_EQ(error.message(), "Recognizer model not found: Encoder");
    }
}

TEST_F(BatchModelFolderTests, ModelsLiveInTheDataFolderOrElseTheTemporaryFolder) {
    {
        // The block ends this override before the next one for the same variable begins.
        const test::EnvironmentOverride data("XDG_DATA_HOME", folder_.string());
        EXPECT_EQ(BatchModelFolder::modelsRoot(), folder_ / "Kestrune" / "Models");
    }
    const test::EnvironmentOverride data("XDG_DATA_HOME", std::nullopt);
    // HOME is removed as well, because a data folder could otherwise still be derived from it.
    const test::EnvironmentOverride home("HOME", std::nullopt);
    EXPECT_EQ(BatchModelFolder::modelsRoot(),
              std::filesystem::temp_directory_path() / "Kestrune" / "Models");
}

} // namespace
} // namespace kestrune
