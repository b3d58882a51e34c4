#pragma once

#include <cstdint>
#include <span>

namespace kestrune {

// What the greedy decoder does to the scores of one step before picking the
// next token.
struct CohereTokenScoring {
    // The score a banned token gets.
    static constexpr float bannedScore = -1e9F;

    // Each distinct valid id of the history once: s / penalty when s ≥ 0,
    // s × penalty otherwise. Nothing for a penalty of exactly 1 or an empty
    // history.
    static void applyRepetitionPenalty(std::span<float> scores,
                                       std::span<const std::int32_t> history, float penalty);

    // Bans every token that would repeat an n-gram of the history ending in
    // its last n − 1 tokens (n = 1: every token of the history).
    static void applyNoRepeatNgram(std::span<float> scores, std::span<const std::int32_t> history,
                                   int n);

    // The index of the largest score, the lowest on ties; 0 when empty.
    static std::int32_t argMax(std::span<const float> scores);
};

} // namespace kestrune
