/*
 * Picks a similarity threshold by vocabulary size; the weight stays the same.
 */
#include "ContextBiasingConstants.h"

namespace kestrune::ContextBiasingConstants {

VocabSizeConfig rescorerConfig(int vocabSize) {
    constexpr float boostingWeight = 4.5f;
    // The larger threshold is tested first; both comparisons are strict, so 100 terms still give
    // 0.55.
    if (vocabSize > extraLargeVocabThreshold) {
        return {0.60f, boostingWeight};
    }
    if (vocabSize > largeVocabThreshold) {
        return {0.55f, boostingWeight};
    }
    return {0.50f, boostingWeight};
}

} // namespace kestrune::ContextBiasingConstants
