/*
 * Sums encoder frames, scaled by their weights, into a running embedding and emits it when the
 * summed weight reaches the threshold. The frame that crosses the threshold is split between the
 * finished embedding and the next one.
 */
#include "ParaformerCif.h"

#include "ParaformerConfig.h"

#include <cstddef>

namespace kestrune {

std::vector<std::vector<float>>
ParaformerCif::integrateAndFire(const std::vector<std::vector<float>>& encRows,
                                const std::vector<float>& alphas) {
    const std::size_t width = encRows.empty()
                                  ? static_cast<std::size_t>(ParaformerConfig::encoderDim)
                                  : encRows.front().size();
    const std::vector<float> zeros(width, 0.0F);
    std::vector<std::vector<float>> fired;
    float weight = 0.0F;
    std::vector<float> embedding(width, 0.0F);
    // Runs one step past the last row. That closing step adds 0.45, so a remainder of 0.6 is
    // emitted and one of 0.5 is lost.
    for (std::size_t step = 0; step <= encRows.size(); ++step) {
        const bool closing = step == encRows.size();
        const float alpha = closing ? ParaformerConfig::cifTailThreshold : alphas[step];
        const std::vector<float>& row = closing ? zeros : encRows[step];
        weight += alpha;
        if (weight >= ParaformerConfig::cifThreshold) {
            weight -= ParaformerConfig::cifThreshold;
            // The part of this frame that fills the embedding up to 1.0. From weight 0.7 and alpha
            // 0.5 the sum is 1.2, so 0.3 of the row completes this embedding and 0.2 starts the
            // next.
            const float completing = alpha - weight;
            for (std::size_t d = 0; d < width; ++d) {
                embedding[d] += completing * row[d];
            }
            fired.push_back(embedding);
            // Assigns instead of adding, which clears the embedding just emitted.
            for (std::size_t d = 0; d < width; ++d) {
                embedding[d] = weight * row[d];
            }
        } else {
            for (std::size_t d = 0; d < width; ++d) {
                embedding[d] += alpha * row[d];
            }
        }
    }
    return fired;
}

} // namespace kestrune
