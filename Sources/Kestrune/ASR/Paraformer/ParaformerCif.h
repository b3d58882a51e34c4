#pragma once

#include <vector>

namespace kestrune {

// Continuous integrate-and-fire: merges weighted encoder frames into one
// acoustic embedding per output token.
struct ParaformerCif {
    ParaformerCif() = delete;

    // Accumulates the frames by their weights and emits an embedding each
    // time the weight reaches 1.0; a closing step of weight 0.45 over a zero
    // row decides whether the partial embedding left at the end is emitted
    // too. All arithmetic is in 32-bit floats. Embeddings are as wide as the
    // first row (512 without rows); `alphas` must hold a weight per row and
    // every row at least that width.
    static std::vector<std::vector<float>>
    integrateAndFire(const std::vector<std::vector<float>>& encRows,
                     const std::vector<float>& alphas);
};

} // namespace kestrune
