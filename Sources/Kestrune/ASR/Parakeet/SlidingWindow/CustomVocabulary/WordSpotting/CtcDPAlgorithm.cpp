/*
 * Scores a keyword's ids against frames of log-probabilities and turns the scores into matches.
 * The ids are first interleaved with blanks, and a table over these symbols is filled row by row,
 * each row reading only the one before it while the path's first and last token frames travel
 * along with its score. That wide table is then folded into one column per id count. The multiple
 * search reads the last column, keeps its peaks that reach the threshold and may fuse those that
 * overlap.
 */
#include "CtcDPAlgorithm.h"

#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/ContextBiasingConstants.h"

#include <algorithm>

namespace kestrune::CtcDPAlgorithm {

namespace {

// Half of veryLow: a value at or below it is unreachable.
constexpr float unreachable = -1.7014117e38f;

enum class SymbolKind {
    token,
    blank,
    wildcard,
};

struct ExpandedSymbol {
    SymbolKind kind = SymbolKind::blank;
    std::int64_t tokenId = 0;
};

// blank, then each id followed by a blank: 2N + 1 symbols.
std::vector<ExpandedSymbol> buildExpandedSequence(std::span<const std::int64_t> keywordTokens) {
    // The nth id, counted from 1, lands at index 2n - 1 and its trailing blank at 2n; the fold at
    // the end of fillDPTable relies on this layout.
    std::vector<ExpandedSymbol> symbols;
    symbols.reserve(keywordTokens.size() * 2 + 1);
    symbols.push_back({SymbolKind::blank, 0});
    for (const std::int64_t id : keywordTokens) {
        if (id == ContextBiasingConstants::wildcardTokenId) {
            symbols.push_back({SymbolKind::wildcard, 0});
        } else {
            symbols.push_back({SymbolKind::token, id});
        }
        symbols.push_back({SymbolKind::blank, 0});
    }
    return symbols;
}

// A wildcard costs nothing whatever the frame holds. A token id outside the frame adds veryLow,
// which pushes the path below the unreachable limit, so later rows drop it.
float emission(const ExpandedSymbol& symbol, const std::vector<float>& frame,
               std::int64_t blankId) {
    const auto inFrame = [&](std::int64_t id) {
        return id >= 0 && static_cast<std::size_t>(id) < frame.size();
    };
    switch (symbol.kind) {
    case SymbolKind::blank:
        return inFrame(blankId) ? frame[static_cast<std::size_t>(blankId)] : 0.0f;
    case SymbolKind::wildcard:
        return 0.0f;
    case SymbolKind::token:
        return inFrame(symbol.tokenId) ? frame[static_cast<std::size_t>(symbol.tokenId)] : veryLow;
    }
    return veryLow;
}

// Tells whether a path may jump from the symbol two places back, leaving out the blank between two
// ids. Equal neighbours need that blank, or they would read as one held token: ids 5, 7 fit into
// two frames, while 5, 5 need three. Two wildcards in a row need it too. A blank is not reached by
// a jump, since that would leave out an id.
bool maySkip(const std::vector<ExpandedSymbol>& symbols, std::size_t s) {
    if (s < 2) {
        return false;
    }
    const ExpandedSymbol& symbol = symbols[s];
    const ExpandedSymbol& before = symbols[s - 2];
    switch (symbol.kind) {
    case SymbolKind::token:
        return before.kind != SymbolKind::token || before.tokenId != symbol.tokenId;
    case SymbolKind::wildcard:
        return before.kind != SymbolKind::wildcard;
    case SymbolKind::blank:
        return false;
    }
    return false;
}

} // namespace

// Gives the divisor for score normalisation; wildcards are left out because they add 0 to the sum.
// It can be 0, which callers must handle before dividing.
std::int64_t nonWildcardCount(std::span<const std::int64_t> keywordTokens) {
    return std::count_if(keywordTokens.begin(), keywordTokens.end(), [](std::int64_t id) {
        return id != ContextBiasingConstants::wildcardTokenId;
    });
}

Tables fillDPTable(std::span<const std::vector<float>> logProbs,
                   std::span<const std::int64_t> keywordTokens, std::int64_t blankId) {
    const std::size_t frameCount = logProbs.size();
    const std::size_t keywordLength = keywordTokens.size();
    Tables tables;
    tables.rows = frameCount + 1;
    tables.columns = keywordLength + 1;
    tables.dp.assign(tables.rows * tables.columns, veryLow);
    tables.backtrack.assign(tables.rows * tables.columns, 0);
    tables.lastMatch.assign(tables.rows * tables.columns, 0);
    // With no ids emitted the score is 0 at each row, which makes the frames before the keyword
    // free.
    for (std::size_t t = 0; t < tables.rows; ++t) {
        tables.dp[t * tables.columns] = 0.0f;
    }
    // The expansion of an empty keyword is a lone blank, so column 0 is already the whole answer.
    if (keywordLength == 0) {
        return tables;
    }

    // The wide table has one column per expanded symbol and needs its own start and last arrays,
    // because the two cells folded into one result column can carry different paths.
    const std::vector<ExpandedSymbol> symbols = buildExpandedSequence(keywordTokens);
    const std::size_t width = symbols.size();
    std::vector<float> score(tables.rows * width, veryLow);
    std::vector<std::int64_t> start(tables.rows * width, 0);
    std::vector<std::int64_t> last(tables.rows * width, 0);
    // The leading blank stays at 0 and is not charged for its frames. The first id can therefore
    // begin afresh at each row: with log-probabilities -3 and -0.5 for a single id, row 2 takes 0
    // - 0.5 over staying at -3, and the match is [1, 2).
    for (std::size_t t = 0; t < tables.rows; ++t) {
        score[t * width] = 0.0f;
        start[t * width] = static_cast<std::int64_t>(t);
    }

    for (std::size_t t = 1; t < tables.rows; ++t) {
        // Row t has consumed t frames, so the newest one is at index t - 1.
        const std::vector<float>& frame = logProbs[t - 1];
        const std::size_t previousRow = (t - 1) * width;
        const std::size_t row = t * width;
        for (std::size_t s = 1; s < width; ++s) {
            const float stay = score[previousRow + s];
            const float advance = score[previousRow + s - 1];
            const bool skipAllowed = maySkip(symbols, s);
            const float skip = skipAllowed ? score[previousRow + s - 2] : veryLow;

            // Equal values prefer stay, then advance, then skip.
            std::size_t from = s;
            float chosen = stay;
            if (advance > stay) {
                from = s - 1;
                chosen = advance;
                if (skipAllowed && skip > advance) {
                    from = s - 2;
                    chosen = skip;
                }
            } else if (skipAllowed && skip > stay) {
                from = s - 2;
                chosen = skip;
            }
            // Leaves the cell at veryLow. Adding to such a value could overflow to negative
            // infinity or let a path without a beginning look real.
            if (chosen <= unreachable) {
                continue;
            }
            score[row + s] = chosen + emission(symbols[s], frame, blankId);
            // A path entering the first id starts at the frame just consumed, t - 1; other moves
            // inherit the start of the cell they come from.
            start[row + s] = (s == 1 && from == 0) ? static_cast<std::int64_t>(t - 1)
                                                   : start[previousRow + from];
            // A token or wildcard on frame t - 1 moves the exclusive end to t. Blanks keep the
            // earlier end, so trailing blanks do not lengthen a match.
            last[row + s] = symbols[s].kind == SymbolKind::blank ? last[previousRow + from]
                                                                 : static_cast<std::int64_t>(t);
        }
    }

    for (std::size_t t = 0; t < tables.rows; ++t) {
        for (std::size_t n = 1; n <= keywordLength; ++n) {
            const std::size_t keywordCell = t * width + 2 * n - 1;
            const std::size_t blankCell = keywordCell + 1;
            // A path for n ids may stop on the nth id or on the blank after it; a tie goes to the
            // id.
            const std::size_t winner =
                score[blankCell] > score[keywordCell] ? blankCell : keywordCell;
            const std::size_t target = t * tables.columns + n;
            tables.dp[target] = score[winner];
            tables.backtrack[target] = start[winner];
            tables.lastMatch[target] = last[winner];
        }
    }
    return tables;
}

std::vector<Match> ctcWordSpotMultiple(std::span<const std::vector<float>> logProbs,
                                       std::span<const std::int64_t> keywordTokens, float minScore,
                                       bool mergeOverlap, std::int64_t blankId) {
    const std::size_t frameCount = logProbs.size();
    const std::size_t keywordLength = keywordTokens.size();
    if (keywordLength == 0 || frameCount == 0 || frameCount < keywordLength) {
        return {};
    }
    const Tables tables = fillDPTable(logProbs, keywordTokens, blankId);
    const std::int64_t counted = nonWildcardCount(keywordTokens);
    // Dividing by the count makes keywords of different lengths comparable with one threshold: a
    // sum of -6 over three ids is -2. A keyword of wildcards only keeps its sum.
    const float normaliser = counted == 0 ? 1.0f : static_cast<float>(counted);
    const auto rowScore = [&](std::size_t t) {
        return tables.dpAt(t, keywordLength) / normaliser;
    };
    const auto matchAt = [&](std::size_t t) {
        return Match{rowScore(t), tables.backtrackAt(t, keywordLength),
                     tables.lastMatchAt(t, keywordLength)};
    };

    std::vector<Match> candidates;
    // Each id takes at least one frame, so rows before keywordLength cannot hold the whole
    // keyword.
    for (std::size_t t = keywordLength; t <= frameCount; ++t) {
        const float current = rowScore(t);
        const float before = t == keywordLength ? veryLow : rowScore(t - 1);
        const float after = t == frameCount ? veryLow : rowScore(t + 1);
        // The uneven comparisons pick one row from a flat top: scores -2, -1, -1, -3 yield only
        // the second -1. Missing neighbours at either end count as veryLow.
        if (before <= current && after < current && current >= minScore) {
            candidates.push_back(matchAt(t));
        }
    }
    if (candidates.empty()) {
        std::size_t best = keywordLength;
        for (std::size_t t = keywordLength + 1; t <= frameCount; ++t) {
            if (rowScore(t) > rowScore(best)) {
                best = t;
            }
        }
        if (rowScore(best) >= minScore) {
            candidates.push_back(matchAt(best));
        }
    }
    if (!mergeOverlap) {
        return candidates;
    }

    // The fold below compares a candidate only with the last merged entry, which is enough only
    // when starts ascend.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Match& left, const Match& right) { return left.startFrame < right.startFrame; });
    std::vector<Match> merged;
    for (const Match& candidate : candidates) {
        // Ends are exclusive, so [3, 5) and [5, 8) touch and are folded; a start of 6 would open a
        // new entry.
        if (merged.empty() || candidate.startFrame > merged.back().endFrame) {
            merged.push_back(candidate);
            continue;
        }
        Match& entry = merged.back();
        // The start follows the better score and is not the smallest one: [3, 6) at -2 and [5, 9)
        // at -1 become [5, 9) at -1.
        if (candidate.score > entry.score) {
            entry.score = candidate.score;
            entry.startFrame = candidate.startFrame;
        }
        entry.endFrame = std::max(entry.endFrame, candidate.endFrame);
    }
    return merged;
}

} // namespace kestrune::CtcDPAlgorithm
