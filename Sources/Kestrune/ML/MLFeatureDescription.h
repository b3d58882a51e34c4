#pragma once

#include "MLMultiArrayDataType.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune::ml {

// One input or output of a model as its description states it: a
// multi-array of a fixed shape and element type.
struct MLFeatureDescription {
    std::string name;
    MLMultiArrayDataType dataType = MLMultiArrayDataType::float32;
    std::vector<std::int64_t> shape;

    friend bool operator==(const MLFeatureDescription&, const MLFeatureDescription&) = default;
};

} // namespace kestrune::ml
