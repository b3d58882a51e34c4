#pragma once

#include "Kestrune/Shared/Text/Language.h"
#include "TdtVocabulary.h"

#include <optional>
#include <span>
#include <unordered_set>

namespace kestrune {

// Greedy decoding of the version-3 Parakeet TDT models.
class TdtDecoderV3 {
public:
    // Version-3 ids of English word pieces that a Latin-script language
    // other than English should not produce.
    static const std::unordered_set<int>& englishBlocklistIds();

    // When the label is not blank and its text is not written in the
    // language's script, takes the best top-K candidate that is, with its
    // softmax share (0 when not finite) as the score. Does nothing without a
    // language, vocabulary or top-K lists, or when no candidate fits.
    static void tokenLanguageFilter(int& label, float& score,
                                    std::optional<std::span<const int>> topKIds,
                                    std::optional<std::span<const float>> topKLogits,
                                    std::optional<Language> language,
                                    const TdtVocabulary* vocabulary, int blankId);

    // When the label is on the English blocklist, takes the highest-logit
    // candidate among the first min(ids, logits) that is not blank, not
    // blocked, has text and is written in Latin (an empty text is); the score
    // becomes its share of a softmax over every logit (0 when that sum is not
    // positive). Does nothing when no candidate remains. The caller applies
    // it only for a Latin-script language other than English.
    static void applyEnglishBlocklist(int& label, float& score, std::span<const int> topKIds,
                                      std::span<const float> topKLogits,
                                      const TdtVocabulary& vocabulary, int blankId);
};

} // namespace kestrune
