#pragma once

#include "MLFeatureDescription.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::ml {

// What a model takes and returns, read from its folder's description.json:
//   {
//     "inputs":  [{"name": "x", "dataType": "float32", "shape": [2, 3]}, ...],
//     "outputs": [{"name": "y", "dataType": "float32", "shape": [2, 3]}, ...],
//     "metadata": {"author": "...", ...}          (optional)
//   }
// "dataType" is "float32", "float16" or "int32"; "shape" lists the extents,
// outermost first. An input whose extents may vary also has
// "shapeRange": [[lower, upper], ...], one pair per dimension, which holds
// its "shape", or "enumeratedShapes": [[2, 3], [4, 3], ...], the other whole
// shapes it takes.
//
// A stateful model also lists the tensors it keeps between predictions,
//   "states": [{"name": "k_cache0", "dataType": "float16", "shape": [...]}, ...]
// and a model with several functions lists each one's features,
//   "functions": {"prefill": {"inputs": [...], "outputs": [...]}, ...}
// in which case the top-level "inputs" and "outputs" may be left out. Other
// fields are left for others to read.
struct MLModelDescription {
    // The features of one function of a multifunction model.
    struct Function {
        std::vector<MLFeatureDescription> inputs;
        std::vector<MLFeatureDescription> outputs;

        friend bool operator==(const Function&, const Function&) = default;
    };

    // In the order the description lists them.
    std::vector<MLFeatureDescription> inputs;
    std::vector<MLFeatureDescription> outputs;
    // The creator's notes, text by key.
    std::map<std::string, std::string, std::less<>> metadata;
    // The state tensors, in the order listed; empty for a stateless model.
    std::vector<MLFeatureDescription> states = {};
    // The functions by name; empty for a model with only forward.
    std::map<std::string, Function, std::less<>> functions = {};

    // The feature of that name, or null.
    const MLFeatureDescription* input(std::string_view name) const;
    const MLFeatureDescription* output(std::string_view name) const;
    const MLFeatureDescription* state(std::string_view name) const;

    // This description with the named function's inputs and outputs in
    // place of the top-level ones; states and metadata stay. Throws
    // std::invalid_argument when the description has no such function.
    MLModelDescription selectingFunction(std::string_view name) const;

    // Reads a description. Throws std::invalid_argument saying what is wrong
    // when the text is not JSON or not a description: a missing or
    // mistyped field, an unknown data type, a negative extent, or a name
    // listed twice.
    static MLModelDescription fromJson(std::string_view text);

    friend bool operator==(const MLModelDescription&, const MLModelDescription&) = default;
};

} // namespace kestrune::ml
