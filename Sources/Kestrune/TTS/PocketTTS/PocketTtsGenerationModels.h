#pragma once

#include "Kestrune/ML/MLModel.h"
#include "PocketTtsLayerKeys.h"
#include "PocketTtsMimiKeys.h"

#include <optional>

namespace kestrune::PocketTtsSynthesizer {

// The separate models of one synthesis and the output keys found in them,
// read from the model store once so generation never goes back to it.
struct GenerationModels {
    // The single-row conditioning model (cond_step).
    ml::MLModel condModel;
    // The batched conditioning model when useCondPrefill, else cond_step again.
    ml::MLModel condPrefillModel;
    bool useCondPrefill = false;
    ml::MLModel stepModel;
    ml::MLModel flowModel;
    ml::MLModel mimiModel;
    PocketTtsLayerKeys condLayerKeys;
    std::optional<PocketTtsLayerKeys> condPrefillLayerKeys;
    PocketTtsLayerKeys flowlmLayerKeys;
    PocketTtsMimiKeys mimiKeys;
};

} // namespace kestrune::PocketTtsSynthesizer
