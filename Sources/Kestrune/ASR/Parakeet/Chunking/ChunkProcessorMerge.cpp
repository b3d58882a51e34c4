// Joining the token lists of overlapping chunks at their seams.
#include "ChunkProcessor.h"
#include "Kestrune/Shared/ASRConstants.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "SequenceMatcher.h"

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

using TokenTuple = ChunkProcessor::TokenTuple;
using IndexedToken = ChunkProcessor::IndexedToken;
using SpliceSafeIds = ChunkProcessor::SpliceSafeIds;

constexpr double secondsPerFrame = ASRConstants::secondsPerEncoderFrame;
// popSeamWord looks this many tokens back for the start of the last word.
constexpr std::int64_t seamWordSearchTokens = 12;

double startSeconds(const TokenTuple& token) {
    return double(token.timestamp) * secondsPerFrame;
}

// A token is taken to last one frame; its decoded duration plays no part in the seam.
double endSeconds(const TokenTuple& token) {
    return startSeconds(token) + secondsPerFrame;
}

bool isPunctuationOrSymbol(char32_t scalar) {
    const std::string_view category = UnicodeText::generalCategory(scalar);
    return !category.empty() && (category.front() == 'P' || category.front() == 'S');
}

// A piece is safe if a splice may fall right before it: it opens a new word, or it consists of
// punctuation and symbols alone. A comma is safe, while "ing" is not.
bool isSpliceSafePiece(std::string_view piece) {
    // all_of is true for an empty range, so an empty piece would otherwise count as safe.
    if (piece.empty()) {
        return false;
    }
    if (piece.starts_with(ASRConstants::sentencePieceWordBoundary) || piece.front() == ' ') {
        return true;
    }
    return std::ranges::all_of(UnicodeText::scalars(piece), isPunctuationOrSymbol);
}

bool isSafe(const TokenTuple& token, const SpliceSafeIds& safeIds) {
    return safeIds.contains(token.token);
}

// The first position at or after `from` whose token is safe; the list's
// count when none is.
std::int64_t nextSafePosition(std::span<const TokenTuple> tokens, std::int64_t from,
                              const SpliceSafeIds& safeIds) {
    std::int64_t position = std::max<std::int64_t>(from, 0);
    while (position < std::int64_t(tokens.size()) &&
           !isSafe(tokens[std::size_t(position)], safeIds)) {
        ++position;
    }
    return position;
}

void appendRange(std::vector<TokenTuple>& result, std::span<const TokenTuple> tokens,
                 std::int64_t first, std::int64_t end) {
    const std::int64_t count = std::int64_t(tokens.size());
    // Bounds are forced into the list and into order, so a reversed or outlying range appends
    // nothing: with 5 tokens, a range from 7 to 3 becomes 5 to 5.
    first = std::clamp<std::int64_t>(first, 0, count);
    end = std::clamp<std::int64_t>(end, first, count);
    result.insert(result.end(), tokens.begin() + first, tokens.begin() + end);
}

std::vector<IndexedToken> indexed(std::span<const TokenTuple> tokens, auto&& keep) {
    std::vector<IndexedToken> result;
    for (std::size_t position = 0; position < tokens.size(); ++position) {
        const TokenTuple& token = tokens[position];
        if (keep(token)) {
            // The position in the whole list is kept, because matching works on the filtered
            // overlap while the splice cuts the full lists.
            result.push_back(
                {std::int64_t(position), token, startSeconds(token), endSeconds(token)});
        }
    }
    return result;
}

} // namespace

std::optional<SpliceSafeIds> ChunkProcessor::spliceSafeTokenIds(const TdtVocabulary& vocabulary) {
    if (vocabulary.empty()) {
        // Without a vocabulary the result is nullopt, which switches word-aware seams off. An
        // empty set would instead mean that no token is safe.
        return std::nullopt;
    }
    SpliceSafeIds safeIds;
    for (const auto& [tokenId, piece] : vocabulary) {
        if (isSpliceSafePiece(piece)) {
            safeIds.insert(tokenId);
        }
    }
    return safeIds;
}

// Tries the seam from the strongest evidence down: plain joining if the lists do not overlap, then
// a long run of equal tokens, then a common subsequence, and finally a cut at the middle of the
// overlap.
std::vector<TokenTuple>
ChunkProcessor::mergeChunks(std::span<const TokenTuple> left, std::span<const TokenTuple> right,
                            const std::optional<SpliceSafeIds>& spliceSafeTokenIds) const {
    if (left.empty()) {
        return {right.begin(), right.end()};
    }
    if (right.empty()) {
        return {left.begin(), left.end()};
    }
    const double leftEnd = endSeconds(left.back());
    const double rightStart = startSeconds(right.front());
    if (rightStart >= leftEnd) {
        std::vector<TokenTuple> joined(left.begin(), left.end());
        joined.insert(joined.end(), right.begin(), right.end());
        return joined;
    }
    const double midpoint = (leftEnd + rightStart) / 2;

    // The search reaches one configured overlap beyond the shared times. If the right list starts
    // at 10 s and the overlap is 2 s, left tokens ending after 8 s take part.
    const std::vector<IndexedToken> overlapLeft = indexed(left, [&](const TokenTuple& token) {
        return endSeconds(token) > rightStart - overlapSeconds_;
    });
    const std::vector<IndexedToken> overlapRight = indexed(right, [&](const TokenTuple& token) {
        return startSeconds(token) < leftEnd + overlapSeconds_;
    });
    if (overlapLeft.size() < 2 || overlapRight.size() < 2) {
        return midpointCut(left, right, midpoint, spliceSafeTokenIds);
    }

    // Equal tokens match only if they start less than half the overlap apart, under 1 s for an
    // overlap of 2 s, so a word repeated later is not taken for the same one.
    const double tolerance = overlapSeconds_ * 0.5;
    const auto matches = [tolerance](const IndexedToken& first, const IndexedToken& second) {
        return first.token.token == second.token.token &&
               std::abs(first.start - second.start) < tolerance;
    };

    // The first longest run of consecutive matching tokens.
    std::size_t bestLength = 0;
    std::size_t bestLeft = 0;
    std::size_t bestRight = 0;
    for (std::size_t i = 0; i < overlapLeft.size(); ++i) {
        for (std::size_t j = 0; j < overlapRight.size(); ++j) {
            std::size_t length = 0;
            while (i + length < overlapLeft.size() && j + length < overlapRight.size() &&
                   matches(overlapLeft[i + length], overlapRight[j + length])) {
                ++length;
            }
            // The strict comparison keeps the earliest of several equally long runs.
            if (length > bestLength) {
                bestLength = length;
                bestLeft = i;
                bestRight = j;
            }
        }
    }

    std::vector<MatchedPair> pairs;
    // A run must cover about half of the left overlap: 9 tokens need a run of 4, and 2 tokens need
    // 1. The minimum is never 0, so finding no match cannot pass as a run.
    const std::size_t minimumRun = std::max<std::size_t>(overlapLeft.size(), 3) / 2;
    if (bestLength >= minimumRun) {
        for (std::size_t k = 0; k < bestLength; ++k) {
            pairs.emplace_back(std::int64_t(bestLeft + k), std::int64_t(bestRight + k));
        }
    } else {
        // These pairs may have gaps between them, which mergeUsingMatches fills from one side or
        // the other.
        for (const SequenceMatch& match :
             SequenceMatcher::findLongestCommonSubsequence(overlapLeft, overlapRight, matches)) {
            pairs.emplace_back(match.leftStartIndex, match.rightStartIndex);
        }
    }
    if (pairs.empty()) {
        return midpointCut(left, right, midpoint, spliceSafeTokenIds);
    }
    return mergeUsingMatches(pairs, overlapLeft, overlapRight, left, right, spliceSafeTokenIds);
}

// Keeps left tokens that start before the boundary and right tokens that start at or after it.
// With splice ids, both cuts then move forward to a safe token. If the boundary falls before
// "lation" in "trans" "lation", the left side keeps both pieces and the right side skips its own
// "lation".
std::vector<TokenTuple>
ChunkProcessor::midpointCut(std::span<const TokenTuple> left, std::span<const TokenTuple> right,
                            double boundary, const std::optional<SpliceSafeIds>& safeIds) const {
    const auto firstAtOrAfter = [boundary](std::span<const TokenTuple> tokens) {
        const auto found = std::ranges::find_if(tokens, [boundary](const TokenTuple& token) {
            return startSeconds(token) >= boundary;
        });
        // Gives the list's count when every token starts before the boundary, so that side is kept
        // whole on the left and dropped on the right.
        return std::int64_t(found - tokens.begin());
    };
    std::int64_t leftCut = firstAtOrAfter(left);
    std::int64_t rightCut = firstAtOrAfter(right);
    if (safeIds) {
        // The left side keeps the word that straddles the boundary; the right
        // side drops a word it entered in the middle.
        if (leftCut > 0 && leftCut < std::int64_t(left.size())) {
            leftCut = nextSafePosition(left, leftCut, *safeIds);
        }
        if (rightCut < std::int64_t(right.size())) {
            rightCut = nextSafePosition(right, rightCut, *safeIds);
        }
    }
    std::vector<TokenTuple> result;
    appendRange(result, left, 0, leftCut);
    appendRange(result, right, rightCut, std::int64_t(right.size()));
    return result;
}

// Uses the matches as anchors, which must be in ascending order in both lists. The left list
// supplies everything up to the first match and the matched tokens themselves, the gaps come from
// either side, and the right list supplies what follows the last match.
std::vector<TokenTuple> ChunkProcessor::mergeUsingMatches(
    std::span<const MatchedPair> matches, std::span<const IndexedToken> overlapLeft,
    std::span<const IndexedToken> overlapRight, std::span<const TokenTuple> left,
    std::span<const TokenTuple> right, const std::optional<SpliceSafeIds>& spliceSafeTokenIds) {
    if (matches.empty()) {
        return {left.begin(), left.end()};
    }
    // Positions of each matched pair in the whole lists.
    std::vector<std::int64_t> leftIndices;
    std::vector<std::int64_t> rightIndices;
    for (const auto& [leftPosition, rightPosition] : matches) {
        leftIndices.push_back(overlapLeft[std::size_t(leftPosition)].index);
        rightIndices.push_back(overlapRight[std::size_t(rightPosition)].index);
    }

    std::vector<TokenTuple> result;
    appendRange(result, left, 0, leftIndices.front());
    for (std::size_t k = 0; k < matches.size(); ++k) {
        appendRange(result, left, leftIndices[k], leftIndices[k] + 1);
        if (k + 1 == matches.size()) {
            break;
        }
        const std::int64_t leftGap =
            std::max<std::int64_t>(leftIndices[k + 1] - leftIndices[k] - 1, 0);
        const std::int64_t rightGap =
            std::max<std::int64_t>(rightIndices[k + 1] - rightIndices[k] - 1, 0);
        // The side that heard more tokens between two anchors wins, and a tie goes to the left.
        // Left positions 10 and 14 leave 3 tokens and right positions 2 and 7 leave 4, so the
        // right side's are used.
        if (rightGap > leftGap) {
            appendRange(result, right, rightIndices[k] + 1, rightIndices[k + 1]);
        } else {
            appendRange(result, left, leftIndices[k] + 1, leftIndices[k + 1]);
        }
    }

    const std::int64_t lastLeft = leftIndices.back();
    const std::int64_t lastRight = rightIndices.back();
    const std::int64_t rightCount = std::int64_t(right.size());
    const std::int64_t tail = lastRight + 1;
    // The right list ends with the last match, so the merged list ends there too.
    if (tail >= rightCount) {
        return result;
    }
    if (!spliceSafeTokenIds || isSafe(right[std::size_t(tail)], *spliceSafeTokenIds)) {
        appendRange(result, right, tail, rightCount);
        return result;
    }
    // The seam falls inside a word: take that word whole from the later
    // chunk, or else finish it from the earlier one.
    const SpliceSafeIds& safeIds = *spliceSafeTokenIds;
    // The order matters: popSeamWord changes the result, so it runs only once the right list is
    // known to have a word start. If the last match is "trans" and the right side goes on with
    // "lation", "trans" is removed and the right list is appended from its own "trans".
    if (const std::optional<std::int64_t> wordStart = wordInitialIndex(right, lastRight, safeIds);
        wordStart && popSeamWord(result, safeIds)) {
        appendRange(result, right, *wordStart, rightCount);
        return result;
    }
    // If popping failed, the result is unchanged, so the left list can still finish the word and
    // the right list joins in at its next safe token.
    appendRange(result, left, lastLeft + 1, nextSafePosition(left, lastLeft + 1, safeIds));
    appendRange(result, right, nextSafePosition(right, tail, safeIds), rightCount);
    return result;
}

std::optional<std::int64_t> ChunkProcessor::wordInitialIndex(std::span<const TokenTuple> tokens,
                                                             std::int64_t endingAt,
                                                             const SpliceSafeIds& safeIds) {
    // The search includes endingAt itself and is held to the last token; a negative position or an
    // empty list finds nothing.
    for (std::int64_t position = std::min(endingAt, std::int64_t(tokens.size()) - 1); position >= 0;
         --position) {
        if (isSafe(tokens[std::size_t(position)], safeIds)) {
            return position;
        }
    }
    return std::nullopt;
}

// Removes everything from the last safe token to the end. With 30 tokens it looks at positions 29
// down to 18; if none is safe, the list stays untouched and the caller takes its other path.
bool ChunkProcessor::popSeamWord(std::vector<TokenTuple>& tokens, const SpliceSafeIds& safeIds) {
    const std::int64_t count = std::int64_t(tokens.size());
    const std::int64_t lowest = std::max<std::int64_t>(count - seamWordSearchTokens, 0);
    for (std::int64_t position = count - 1; position >= lowest; --position) {
        if (isSafe(tokens[std::size_t(position)], safeIds)) {
            tokens.erase(tokens.begin() + position, tokens.end());
            return true;
        }
    }
    return false;
}

} // namespace kestrune
