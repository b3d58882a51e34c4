/*
 * Reshapes the scores of one decoding step in place and then picks a token from them. The
 * repetition penalty and the n-gram ban both look at the token history and lower the scores of
 * candidates, and argMax reads what is left. Nothing is kept between calls.
 */
#include "CohereTokenScoring.h"

#include <algorithm>
#include <vector>

namespace kestrune {
namespace {

// Ids outside the scores are ignored, so a history may hold tokens the scores do not cover.
void ban(std::span<float> scores, std::int32_t id) {
    if (id >= 0 && std::size_t(id) < scores.size()) {
        scores[std::size_t(id)] = CohereTokenScoring::bannedScore;
    }
}

} // namespace

void CohereTokenScoring::applyRepetitionPenalty(std::span<float> scores,
                                                std::span<const std::int32_t> history,
                                                float penalty) {
    if (penalty == 1.0F || history.empty()) {
        return;
    }
    // Sorting and removing duplicates makes a token that occurred five times pay the penalty once,
    // not five times over.
    std::vector<std::int32_t> distinct(history.begin(), history.end());
    std::ranges::sort(distinct);
    const auto duplicates = std::ranges::unique(distinct);
    distinct.erase(duplicates.begin(), duplicates.end());
    for (const std::int32_t id : distinct) {
        if (id < 0 || std::size_t(id) >= scores.size()) {
            continue;
        }
        float& score = scores[std::size_t(id)];
        // With penalty 2, a score of 3 becomes 1.5 and −3 becomes −6. Dividing the negative score
        // would raise it instead.
        score = score >= 0.0F ? score / penalty : score * penalty;
    }
}

void CohereTokenScoring::applyNoRepeatNgram(std::span<float> scores,
                                            std::span<const std::int32_t> history, int n) {
    const std::size_t length = history.size();
    if (n < 1 || length + 1 < std::size_t(n)) {
        return;
    }
    if (n == 1) {
        for (const std::int32_t id : history) {
            ban(scores, id);
        }
        return;
    }
    const std::size_t span = std::size_t(n);
    if (length < span) {
        return;
    }
    const std::span<const std::int32_t> prefix = history.last(span - 1);
    // For n = 3 and history 5 6 7 5 6, the prefix is 5 6; it matches at start 0, so 7 is banned.
    // The bound leaves out the prefix's own place at the end, which has no following token.
    for (std::size_t start = 0; start + span <= length; ++start) {
        if (std::ranges::equal(history.subspan(start, span - 1), prefix)) {
            ban(scores, history[start + span - 1]);
        }
    }
}

std::int32_t CohereTokenScoring::argMax(std::span<const float> scores) {
    std::size_t best = 0;
    for (std::size_t index = 1; index < scores.size(); ++index) {
        if (scores[index] > scores[best]) {
            best = index;
        }
    }
    return std::int32_t(best);
}

} // namespace kestrune
