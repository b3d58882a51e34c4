#pragma once

#include <span>
#include <vector>

// Vector helpers shared by the diarizers, in 32-bit floats.
namespace kestrune::VDSPOperations {

// The vector scaled to unit length: each value times 1 / max(norm, 1e-12),
// the Euclidean norm computed in 32-bit floats. An empty vector comes back
// empty and an all-zero vector all zero.
std::vector<float> l2Normalize(std::span<const float> vector);

// log(Σ exp(values[i])) computed around the largest value so that large
// values do not overflow; negative infinity for no values.
float logSumExp(std::span<const float> values);

} // namespace kestrune::VDSPOperations
