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
// shapes it takes. Other fields are left for others to read.
struct MLModelDescription {
    // In the order the description lists them.
    std::vector<MLFeatureDescription> inputs;
    std::vector<MLFeatureDescription> outputs;
    // The creator's notes, text by key.
    std::map<std::string, std::string, std::less<>> metadata;

    // The feature of that name, or null.
    const MLFeatureDescription* input(std::string_view name) const;
    const MLFeatureDescription* output(std::string_view name) const;

    // Reads a description. Throws std::invalid_argument saying what is wrong
    // when the text is not JSON or not a description: a missing or
    // mistyped field, an unknown data type, a negative extent, or a name
    // listed twice.
    static MLModelDescription fromJson(std::string_view text);

    friend bool operator==(const MLModelDescription&, const MLModelDescription&) = default;
};

} // namespace kestrune::ml
