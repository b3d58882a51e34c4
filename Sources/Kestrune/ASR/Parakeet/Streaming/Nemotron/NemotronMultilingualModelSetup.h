#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/ML/MLPredictionOptions.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// How the multilingual recognizer prepares each model it loads: the
// compute units an environment variable may choose, and the output arrays
// allocated once per model.
namespace kestrune::NemotronMultilingualModelSetup {

// `base`, unless the environment variable `name` (read at every call) holds
// one of the words CPU, CPU_ONLY, CPU_AND_NE, CPU_AND_GPU or ALL after
// upper-casing: then a default configuration with only those compute units
// set, logged as "<name>=<WORD> → MLComputeUnits.<raw value>". Any other
// value is logged as a warning and ignored. Never fails.
ml::MLModelConfiguration computeUnitOverride(std::string_view name,
                                             const ml::MLModelConfiguration& base,
                                             const AppLogger& logger);

// The outputs a prediction feeds back as the next one's inputs: decoder
// hidden and cell state, the three encoder caches and the mel cache.
const std::set<std::string, std::less<>>& loopbackOutputNames();

// An output backing for every output of fixed, non-empty shape that is not
// a loop-back output; nothing when the model has no such output or there
// is no model. Never fails: an output whose array cannot be made has no
// backing.
std::optional<ml::MLPredictionOptions> makePredictionOptions(const ml::MLModel* model);

// Whether the model keeps state between predictions: its description lists
// at least one state tensor, so each stream runs it with an MLState of its
// own instead of passing its context in and out as arrays.
bool declaresState(const ml::MLModel& model);

// How many projected frames the batched joint scores at once: the second
// extent of its "encoder_proj" input, when that input has at least two
// dimensions and that extent is at least 1; nothing otherwise.
std::optional<std::int64_t> batchedJointWidth(const ml::MLModel& batchedJoint);

} // namespace kestrune::NemotronMultilingualModelSetup
