#pragma once

#include "MLMultiArrayDataType.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune::ml {

// The extents one dimension of a flexible input may take, both included.
struct MLSizeRange {
    std::int64_t lower = 0;
    std::int64_t upper = 0;

    friend bool operator==(const MLSizeRange&, const MLSizeRange&) = default;
};

// One input or output of a model as its description states it: a
// multi-array of a shape and element type. An input may accept a range of
// extents per dimension (`shapeRange`, outermost first) or a list of whole
// shapes (`enumeratedShapes`); `shape` is then the default one. Without
// either the shape is fixed.
struct MLFeatureDescription {
    std::string name;
    MLMultiArrayDataType dataType = MLMultiArrayDataType::float32;
    std::vector<std::int64_t> shape;
    std::vector<MLSizeRange> shapeRange = {};
    std::vector<std::vector<std::int64_t>> enumeratedShapes = {};

    // Whether an array of this shape fits the feature.
    bool accepts(const std::vector<std::int64_t>& candidate) const {
        for (const std::vector<std::int64_t>& listed : enumeratedShapes) {
            if (candidate == listed) {
                return true;
            }
        }
        if (shapeRange.empty()) {
            return candidate == shape;
        }
        if (candidate.size() != shapeRange.size()) {
            return false;
        }
        for (std::size_t i = 0; i < candidate.size(); ++i) {
            if (candidate[i] < shapeRange[i].lower || candidate[i] > shapeRange[i].upper) {
                return false;
            }
        }
        return true;
    }

    friend bool operator==(const MLFeatureDescription&, const MLFeatureDescription&) = default;
};

} // namespace kestrune::ml
