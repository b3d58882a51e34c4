#pragma once

// Writes small TorchScript model folders for tests.
//
// A model folder holds:
//   model.pt          the TorchScript module, whose forward takes and returns
//                     Dict[str, Tensor]
//   description.json  the features the module reads and writes:
//     {
//       "inputs":  [{"name": "x",   "dataType": "float32", "shape": [2, 3]}, ...],
//       "outputs": [{"name": "sum", "dataType": "float32", "shape": [2, 3]}, ...]
//     }
//     "dataType" is "float32", "float16" or "int32"; "shape" lists the sizes
//     of the dimensions, outermost first; an input may add "shapeRange"
//     ([[lower, upper], ...]) or "enumeratedShapes" ([[...], ...]). A model with creator metadata
//     also has "metadata": {"author": "...", ...}.
//
// This header stays free of LibTorch so tests that include it do not.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::test {

enum class TestFeatureType {
    float32,
    float16,
    int32,
};

struct TestFeature {
    std::string name;
    TestFeatureType dataType = TestFeatureType::float32;
    std::vector<std::int64_t> shape;
    // For an input that takes a range of extents: the lowest and highest
    // extent of each dimension, written as "shapeRange" when given.
    std::vector<std::pair<std::int64_t, std::int64_t>> shapeRange = {};
    // For an input that takes several whole shapes besides `shape`: those
    // shapes, written as "enumeratedShapes" when given.
    std::vector<std::vector<std::int64_t>> enumeratedShapes = {};
};

struct TestModel {
    // TorchScript source defining the module's methods, at least
    //   def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    std::string source;
    std::vector<TestFeature> inputs;
    std::vector<TestFeature> outputs;
    // Creator metadata, text by key; written only when there is some.
    std::map<std::string, std::string> metadata = {};
};

// The file names inside a model folder.
inline constexpr const char* testModelFileName = "model.pt";
inline constexpr const char* testDescriptionFileName = "description.json";

// Compiles the source into a module and writes the model folder, creating it
// when needed. Throws std::runtime_error with LibTorch's message when the
// source does not compile or a file cannot be written.
void writeTorchTestModel(const std::filesystem::path& folder, const TestModel& model);

// Writes the same folder, compiling each distinct model once: the compiled
// folder is kept in the build tree's "kestrune-test-models" folder, named
// after everything the model is made of (and the compiler's build), and
// copied into `folder`. Test processes running side by side never see a
// compiled folder half written: each compiles into a staging folder of its
// own and renames it into place.
void placeTorchTestModel(const std::filesystem::path& folder, const TestModel& model);

} // namespace kestrune::test
