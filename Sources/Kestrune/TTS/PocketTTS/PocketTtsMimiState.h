#pragma once

#include "Kestrune/ML/MLMultiArray.h"

#include <map>
#include <string>

namespace kestrune::PocketTtsSynthesizer {

// The Mimi decoder's streaming state: per state-input name, the array to
// feed on the next call. After a call each entry is the decoder's own
// output array paired with that input, uncopied.
struct MimiState {
    std::map<std::string, ml::MLMultiArray> tensors;
};

} // namespace kestrune::PocketTtsSynthesizer
