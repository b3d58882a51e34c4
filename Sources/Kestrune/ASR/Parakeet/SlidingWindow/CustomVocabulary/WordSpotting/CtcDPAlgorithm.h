#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrune {

// The dynamic programme that finds a keyword's CTC token ids in a matrix of
// log-probabilities, allowing free frames before and after the keyword. In
// a keyword, the id ContextBiasingConstants::wildcardTokenId (-1) stands
// for one frame of any content.
namespace CtcDPAlgorithm {

// -3.4028235e38, the lowest finite 32-bit float: a cell no path reaches.
inline constexpr float veryLow = -3.4028235e38f;

// One match: its score and its frames (end exclusive).
struct Match {
    float score = 0.0f;
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;

    friend bool operator==(const Match&, const Match&) = default;
};

// Tables of T + 1 rows by N + 1 columns, row-major. Row t has consumed the
// frames before t; column n has emitted the first n keyword ids. dp holds
// the best path's log-probability counted from its first token, backtrack
// the frame of that first token and lastMatch the frame after its last
// token or wildcard.
struct Tables {
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::vector<float> dp;
    std::vector<std::int64_t> backtrack;
    std::vector<std::int64_t> lastMatch;

    float dpAt(std::size_t t, std::size_t n) const { return dp[t * columns + n]; }
    std::int64_t backtrackAt(std::size_t t, std::size_t n) const {
        return backtrack[t * columns + n];
    }
    std::int64_t lastMatchAt(std::size_t t, std::size_t n) const {
        return lastMatch[t * columns + n];
    }
};

// Fills the tables. Column 0 is 0 in every row, so a path may start at any
// frame. Entries outside a frame count as very low for a token; a blank
// outside the frame counts as 0.
Tables fillDPTable(std::span<const std::vector<float>> logProbs,
                   std::span<const std::int64_t> keywordTokens, std::int64_t blankId);

// The ids of the keyword that are not the wildcard.
std::int64_t nonWildcardCount(std::span<const std::int64_t> keywordTokens);

// Every local maximum of the length-normalised score that reaches
// minScore (the last row of a flat top), or else the best row when it
// does; with mergeOverlap, matches whose frames touch or overlap fold into
// one (the higher score and its start, the later end), ordered by start.
std::vector<Match> ctcWordSpotMultiple(std::span<const std::vector<float>> logProbs,
                                       std::span<const std::int64_t> keywordTokens, float minScore,
                                       bool mergeOverlap, std::int64_t blankId);

} // namespace CtcDPAlgorithm

} // namespace kestrune
