/*
 * Writes small models with writeTorchTestModel and reads the JSON description back to compare it
 * with the expected layout. The cases cover plain features, flexible shapes, metadata, and source
 * that the TorchScript compiler rejects. Each test uses its own folder name under the system's
 * temporary directory, so the tests do not overwrite one another's files.
 */
#include "TorchTestModelWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace kestrune::test {
namespace {

// The model layer reads description.json; this pins the layout the writer
// documents.
TEST(TorchTestModelWriter, WritesTheModuleAndItsDescription) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "Writer.mlmodelc";
    writeTorchTestModel(folder, {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"tokens": inputs["features"].int(), "halves": inputs["mask"].half()}
)",
                                 {{"features", TestFeatureType::float32, {1, 80, 3000}},
                                  {"mask", TestFeatureType::int32, {1}}},
                                 {{"tokens", TestFeatureType::int32, {1, 80, 3000}},
                                  {"halves", TestFeatureType::float16, {}}}});

    // Only the presence of some content is checked for the module; the tests of the backend load
    // and run such files.
    EXPECT_GT(std::filesystem::file_size(folder / testModelFileName), 0u);
    // Comparing parsed JSON ignores spacing and the order of keys, but the order of features
    // counts and an extra key fails. Features without ranges must therefore have no entry for
    // them, and a model without metadata must have no metadata entry. A scalar is written as an
    // empty shape, not left out.
    const nlohmann::json expected = nlohmann::json::parse(R"({
        "inputs": [
            {"name": "features", "dataType": "float32", "shape": [1, 80, 3000]},
            {"name": "mask", "dataType": "int32", "shape": [1]}
        ],
        "outputs": [
            {"name": "tokens", "dataType": "int32", "shape": [1, 80, 3000]},
            {"name": "halves", "dataType": "float16", "shape": []}
        ]
    })");
    EXPECT_EQ(nlohmann::json::parse(std::ifstream(folder / testDescriptionFileName)), expected);
}

TEST(TorchTestModelWriter, WritesRangesAndEnumeratedShapesBesideTheShape) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "WriterFlexible.mlmodelc";
    // The last list holds one pair of bounds per dimension: the first extent may run from 1 to 8,
    // the second is fixed at 4.
    TestFeature input{"x", TestFeatureType::float32, {1, 4}, {{1, 8}, {4, 4}}};
    input.enumeratedShapes = {{1, 4}, {2, 4}};
    writeTorchTestModel(folder, {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": inputs["x"]}
)",
                                 {input},
                                 {{"y", TestFeatureType::float32, {1, 4}}}});

    const nlohmann::json written =
        nlohmann::json::parse(std::ifstream(folder / testDescriptionFileName));
    EXPECT_EQ(written["inputs"][0]["shape"], nlohmann::json::parse("[1, 4]"));
    EXPECT_EQ(written["inputs"][0]["shapeRange"], nlohmann::json::parse("[[1, 8], [4, 4]]"));
    EXPECT_EQ(written["inputs"][0]["enumeratedShapes"], nlohmann::json::parse("[[1, 4], [2, 4]]"));
    std::filesystem::remove_all(folder);
}

TEST(TorchTestModelWriter, WritesCreatorMetadataWhenThereIsSome) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "Metadata.mlmodelc";
    writeTorchTestModel(folder, {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return inputs
)",
                                 {},
                                 {},
                                 {{"author", "Kestrune tests"}, {"version", "2"}}});

    const nlohmann::json description =
        nlohmann::json::parse(std::ifstream(folder / testDescriptionFileName));
    // For a missing key, at throws and fails the test, whereas the bracket operator on a constant
    // object has undefined behaviour. The version must stay the string "2" and not become a
    // number.
    EXPECT_EQ(description.at("metadata"),
              nlohmann::json::parse(R"({"author": "Kestrune tests", "version": "2"})"));
}

TEST(TorchTestModelWriter, ReportsSourceThatDoesNotCompile) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "Broken";
    try {
        writeTorchTestModel(folder, {"def forward(self, inputs: Dict[str, Tensor]) -> int:\n"
                                     "    return undefined_name\n",
                                     {},
                                     {}});
        ADD_FAILURE() << "written";
    } catch (const std::runtime_error& error) {
        // The compiler's own message has to survive in the exception, so that it names the symbol
        // that broke the source.
        EXPECT_NE(std::string(error.what()).find("undefined_name"), std::string::npos)
            << error.what();
    }
}

} // namespace
} // namespace kestrune::test
