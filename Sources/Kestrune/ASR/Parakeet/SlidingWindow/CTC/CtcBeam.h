#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// One hypothesis of the CTC prefix beam search.
struct CtcBeam {
    // Token ids emitted so far, blanks and repeats collapsed.
    std::vector<std::int64_t> prefix;
    // Natural-log probability of the alignments of the prefix that end in a
    // blank, and of those that end in its last token.
    float pBlank = 0.0f;
    float pNonBlank = 0.0f;
    // Weighted language-model scores and word bonuses of the finished words.
    float lmScore = 0.0f;
    // Pieces of the word being built, boundary mark removed.
    std::vector<std::string> wordPieces;
    // The last finished word: the context of the next bigram lookup.
    std::optional<std::string> prevWord = std::nullopt;

    // logAddExp(pBlank, pNonBlank).
    float totalAcoustic() const;
    // totalAcoustic() + lmScore.
    float total() const;
    // The last id of the prefix; nothing for an empty prefix.
    std::optional<std::int64_t> lastToken() const;

    friend bool operator==(const CtcBeam&, const CtcBeam&) = default;
};

} // namespace kestrune
