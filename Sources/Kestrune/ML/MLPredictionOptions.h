#pragma once

#include "MLMultiArray.h"

#include <map>
#include <string>

namespace kestrune::ml {

// Options of one prediction.
struct MLPredictionOptions {
    // Arrays the named outputs are written into, each by its own strides,
    // instead of new ones; the prediction's result then holds these arrays.
    std::map<std::string, MLMultiArray, std::less<>> outputBackings;
};

} // namespace kestrune::ml
