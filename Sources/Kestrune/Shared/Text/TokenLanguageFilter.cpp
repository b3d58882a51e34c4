/*
 * Picks the highest-scoring top-K candidate whose vocabulary text fits a script, then rates it
 * against the whole list. The script only narrows the choice: refused candidates still take their
 * share of the probability.
 */
#include "TokenLanguageFilter.h"

#include "Kestrune/Shared/ASRConstants.h"
#include "UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrune::TokenLanguageFilter {

bool isWrittenIn(std::string_view text, Script script) {
    return UnicodeText::everyScalar(text, [script](char32_t scalar) {
        // The mark is tested apart because U+2581 lies in none of the ranges acceptsScalar knows.
        return scalar == ASRConstants::sentencePieceWordBoundaryScalar ||
               acceptsScalar(script, scalar);
    });
}

std::optional<FilteredToken> filterTopK(std::span<const int> topKIds,
                                        std::span<const float> topKLogits,
                                        const std::unordered_map<int, std::string>& vocabulary,
                                        Script preferredScript) {
    const std::size_t count = std::min(topKIds.size(), topKLogits.size());
    if (count == 0) {
        return std::nullopt;
    }
    std::optional<std::size_t> best;
    for (std::size_t position = 0; position < count; ++position) {
        const auto text = vocabulary.find(topKIds[position]);
        if (text == vocabulary.end() || !isWrittenIn(text->second, preferredScript)) {
            continue;
        }
        // The strict comparison keeps the earlier candidate on a tie.
        if (!best || topKLogits[position] > topKLogits[*best]) {
            best = position;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    const int tokenId = topKIds[*best];
    const std::span<const float> logits = topKLogits.first(count);
    const float largest = *std::ranges::max_element(logits);
    if (!std::isfinite(largest)) {
        return FilteredToken{tokenId, 0};
    }
    float sum = 0;
    for (const float logit : logits) {
        // Subtracting the largest logit keeps every exponent at or below 0, so exp cannot
        // overflow, and leaves the ratios unchanged. For logits 2 and 1 the sum is 1 + 0.368,
        // which gives the second candidate about 0.27.
        sum += std::exp(logit - largest);
    }
    // Written as a negation so that a NaN sum ends here too.
    if (!(sum > 0)) {
        return FilteredToken{tokenId, 0};
    }
    const float probability = std::exp(topKLogits[*best] - largest) / sum;
    if (std::isnan(probability)) {
        return FilteredToken{tokenId, 0};
    }
    return FilteredToken{tokenId, std::clamp(probability, 0.0f, 1.0f)};
}

} // namespace kestrune::TokenLanguageFilter
