#pragma once

#include "Script.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kestrune::TokenLanguageFilter {

// The candidate chosen from one decoding step's top-K list.
struct FilteredToken {
    int tokenId = 0;
    // The candidate's share of the softmax over the whole top-K list.
    float probability = 0;

    friend bool operator==(const FilteredToken&, const FilteredToken&) = default;
};

// Whether the piece, without its word-boundary marks (U+2581), is written in
// `script`; an empty or bare boundary piece is.
bool isWrittenIn(std::string_view text, Script script);

// The best of the first min(ids, logits) candidates whose text, without its
// word-boundary marks (U+2581), is written in `preferredScript` (a bare
// boundary piece passes); on equal logits the earlier one. Ids without text
// in `vocabulary` are never chosen but still count in the softmax. Nothing
// when no candidate passes. Non-finite logits give the probability 0.
std::optional<FilteredToken> filterTopK(std::span<const int> topKIds,
                                        std::span<const float> topKLogits,
                                        const std::unordered_map<int, std::string>& vocabulary,
                                        Script preferredScript);

} // namespace kestrune::TokenLanguageFilter
