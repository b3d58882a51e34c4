#pragma once

#include "CustomVocabularyTerm.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

namespace kestrune {

// The JSON document of a custom vocabulary: its terms and, optionally, its
// thresholds.
struct CustomVocabularyConfig {
    std::optional<float> alpha;
    std::vector<CustomVocabularyTerm> terms;
    std::optional<float> minCtcScore;
    std::optional<float> minSimilarity;
    std::optional<float> minCombinedConfidence;
    std::optional<int> minTermLength;

    // Keys "alpha", "terms" (required), "minCtcScore", "minSimilarity",
    // "minCombinedConfidence", "minTermLength"; null reads as absent, other
    // keys are ignored. Throws nlohmann::json::exception for a missing
    // "terms" or a value of another type.
    static CustomVocabularyConfig fromJson(const nlohmann::json& document);
    // The keys above in that order, optional ones only when present.
    nlohmann::ordered_json toJson() const;

    friend bool operator==(const CustomVocabularyConfig&, const CustomVocabularyConfig&) = default;
};

} // namespace kestrune
