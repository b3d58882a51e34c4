/*
 * Sums the squared components as a measure of energy; an empty vector gives 0.
 */
#include "EmbeddingMath.h"

namespace kestrune::EmbeddingMath {

float sumOfSquares(std::span<const float> vector) {
    float sum = 0;
    for (const float value : vector) {
        sum += value * value;
    }
    return sum;
}

} // namespace kestrune::EmbeddingMath
