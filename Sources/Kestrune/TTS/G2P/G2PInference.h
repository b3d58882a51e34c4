#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLMultiArray.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// The steps the grapheme-to-phoneme models share: their integer input rows,
// the greedy choice of the next token and the continuous-integration rule.
namespace kestrune::G2PInference {

// A [1, n] int32 array holding `values`.
ml::MLMultiArray int32Row(const std::vector<std::int32_t>& values);

// The index of the highest score at `position` of logits shaped [1, n, V]:
// scanned upwards from negative infinity, a score wins only when
// strictly greater, so ties go to the lower index and NaN never wins; 0 when
// no score was taken (V = 0, or nothing but NaN and negative infinity).
// Nothing when the logits are not shaped [1, n, V] with `position` < n.
std::optional<std::int64_t> greedyToken(const ml::MLMultiArray& logits, std::int64_t position);

// The model bundle loaded to run on the CPU only; the model layer's load
// error propagates.
ml::MLModel loadOnCPU(const std::filesystem::path& bundle);

// Whether the process environment holds a variable named "CI", whatever
// its value.
bool isRunningInCI();

} // namespace kestrune::G2PInference
