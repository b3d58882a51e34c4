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
//     A stateful model lists its state tensors in "states" (same form as the
//     features); a multifunction model lists each function's features in
//     "functions": {"prefill": {"inputs": [...], "outputs": [...]}, ...}.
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

// The features of one function of a multifunction model.
struct TestFunction {
    std::vector<TestFeature> inputs;
    std::vector<TestFeature> outputs;
};

struct TestModel {
    // TorchScript source defining the module's methods, at least
    //   def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    // or, for a multifunction or stateful model, one method per function
    //   def prefill(self, inputs: Dict[str, Tensor],
    //               state: Dict[str, Tensor]) -> Dict[str, Tensor]:
    // that updates the state tensors in place (state["k"].copy_(...)).
    std::string source;
    std::vector<TestFeature> inputs;
    std::vector<TestFeature> outputs;
    // Creator metadata, text by key; written only when there is some.
    std::map<std::string, std::string> metadata = {};
    // State tensors, written as "states" when there are some.
    std::vector<TestFeature> states = {};
    // Functions by name, written as "functions" when there are some.
    std::map<std::string, TestFunction> functions = {};
};

// The file names inside a model folder.
inline constexpr const char* testModelFileName = "model.pt";
inline constexpr const char* testDescriptionFileName = "description.json";

// Compiles the source into a module and writes the model folder, creating it
// when needed. Compiled modules are kept in the build tree by their source,
// so a model written again, by any test process, is copied, not compiled. Throws std::runtime_error
// with LibTorch's message when the source does not compile or a file cannot be written.
void writeTorchTestModel(const std::filesystem::path& folder, const TestModel& model);

} // namespace kestrune::test
