#pragma once

#include "Kestrune/ML/MLModel.h"

namespace kestrune {

// The two functions of the stateful flow language model, which share one
// model-held state: "prefill" reads conditioning rows into the caches,
// "generate" produces one finished latent frame.
struct PocketTtsStateModels {
    ml::MLModel prefill;
    ml::MLModel generate;
};

} // namespace kestrune
