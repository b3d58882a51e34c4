/*
 * Corrects a predicted token in place when its text does not suit the requested language,
 * replacing both label and score from the joint network's top-K candidates. One filter goes by the
 * script of the token's text, the other by a fixed list of ids. Both leave label and score as they
 * were when the prediction is blank or acceptable, or when no candidate qualifies, so a caller can
 * apply them without checking a result.
 */
#include "Kestrune/Shared/ASRConstants.h"
#include "Kestrune/Shared/Text/TokenLanguageFilter.h"
#include "TdtDecoderV3.h"

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

// The piece without its word-boundary marks; none when the id has no text.
const std::string* tokenText(const TdtVocabulary& vocabulary, int id) {
    // The returned pointer refers into the vocabulary's own entry, so it must not outlive the
    // vocabulary.
    const auto entry = vocabulary.find(id);
    return entry == vocabulary.end() ? nullptr : &entry->second;
}

float clampedProbability(float probability) {
    // This test must come before the clamp, which would pass NaN through and turn positive
    // infinity into 1.
    if (!std::isfinite(probability)) {
        return 0;
    }
    return std::clamp(probability, 0.0f, 1.0f);
}

} // namespace

const std::unordered_set<int>& TdtDecoderV3::englishBlocklistIds() {
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    static const std::unordered_set<int> ids{
        506,  1502, 575,  1976, 2530, 1180, 3247, 1868, 1050, 7603, 1974, 5831, 1647, 3109, 924,
        4020, 4250, 1714, 4908, 4223, 6167, 2783, 4396, 3357, 4611, 3470, 6843, 4333, 4980, 1491,
        3592, 2681, 1960, 547,  2336, 750,  1842, 3285, 3629, 1103, 4384, 1535, 4421, 5726};
    return ids;
}

void TdtDecoderV3::tokenLanguageFilter(int& label, float& score,
                                       std::optional<std::span<const int>> topKIds,
                                       std::optional<std::span<const float>> topKLogits,
                                       std::optional<Language> language,
                                       const TdtVocabulary* vocabulary, int blankId) {
    if (label == blankId || !language || vocabulary == nullptr || !topKIds || !topKLogits) {
        return;
    }
    if (topKIds->empty() || vocabulary->empty()) {
        return;
    }
    const std::string* text = tokenText(*vocabulary, label);
    // A label without text cannot be judged by script, so it is kept.
    if (text == nullptr) {
        return;
    }
    const Script preferred = script(*language);
    if (TokenLanguageFilter::isWrittenIn(*text, preferred)) {
        return;
    }
    const std::optional<TokenLanguageFilter::FilteredToken> candidate =
        TokenLanguageFilter::filterTopK(*topKIds, *topKLogits, *vocabulary, preferred);
    if (candidate) {
        label = candidate->tokenId;
        score = clampedProbability(candidate->probability);
    }
}

void TdtDecoderV3::applyEnglishBlocklist(int& label, float& score, std::span<const int> topKIds,
                                         std::span<const float> topKLogits,
                                         const TdtVocabulary& vocabulary, int blankId) {
    const std::unordered_set<int>& blocked = englishBlocklistIds();
    if (label == blankId || !blocked.contains(label)) {
        return;
    }
    // Ids and logits are paired by position, so positions present in only one list are ignored.
    const std::size_t count = std::min(topKIds.size(), topKLogits.size());
    std::optional<std::size_t> kept;
    for (std::size_t position = 0; position < count; ++position) {
        const int id = topKIds[position];
        if (id == blankId || blocked.contains(id)) {
            continue;
        }
        const std::string* text = tokenText(vocabulary, id);
        if (text == nullptr || !TokenLanguageFilter::isWrittenIn(*text, Script::latin)) {
            continue;
        }
        // The strict comparison keeps the earlier candidate on equal logits.
        if (!kept || topKLogits[position] > topKLogits[*kept]) {
            kept = position;
        }
    }
    if (!kept) {
        return;
    }
    label = topKIds[*kept];
    // A kept candidate implies at least one logit, so the dereference is valid. Subtracting the
    // largest logit keeps each exponential at or below 1, where exp(100) would overflow a float.
    // With logits {2, 1} and the second kept, the score is 0.368 / 1.368, about 0.27.
    const float largest = *std::ranges::max_element(topKLogits);
    float sum = 0;
    // With a non-finite maximum the sum stays 0, which makes the score 0 below.
    if (std::isfinite(largest)) {
        for (const float logit : topKLogits) {
            sum += std::exp(logit - largest);
        }
    }
    score = sum > 0 ? std::exp(topKLogits[*kept] - largest) / sum : 0;
}

} // namespace kestrune
