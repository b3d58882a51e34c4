#pragma once

#include "MandarinJiebaHmmTables.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Splits a run of Chinese characters into words by Viterbi decoding over a
// four-state HMM (each character begins a word, continues it, ends it or
// stands alone).
class MandarinJiebaHmm {
public:
    explicit MandarinJiebaHmm(MandarinJiebaHmmTables tables);

    const MandarinJiebaHmmTables& tables() const { return tables_; }

    // The words of the text in order; together they are the text. A
    // character (grapheme cluster) without an emission entry scores
    // unknownCharLogProb in every state. Ties keep the earlier of a state's
    // allowed predecessors, and a last character scoring the same as a
    // word's end and alone ends the word.
    std::vector<std::string> segment(std::string_view text) const;

private:
    MandarinJiebaHmmTables tables_;
};

} // namespace kestrune
