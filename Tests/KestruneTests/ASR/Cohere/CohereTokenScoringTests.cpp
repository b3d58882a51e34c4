/*
 * Checks the scoring steps on short score vectors indexed by token id, with results that can be
 * worked out by hand. The penalty and the n-gram ban edit the vector in place from the history of
 * ids, and history ids outside the vector must be skipped. argMax then reads scores in which
 * banned ids hold `bannedScore`.
 */
#include "Kestrune/ASR/Cohere/CohereTokenScoring.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {

constexpr float banned = CohereTokenScoring::bannedScore;

TEST(CohereTokenScoringTests, RepetitionPenaltyShrinksEachRepeatedScoreOnce) {
    std::vector<float> scores{2.4F, -2.0F, 5.0F, 0.0F};
    // Id 0 twice, 1 once, an id beyond the scores and a negative one.
    CohereTokenScoring::applyRepetitionPenalty(scores, std::vector<std::int32_t>{0, 1, 0, 9, -1},
                                               1.2F);
    // Id 0 is penalised once: 2.4 / 1.2 = 2.0. A second division for its repeat would give about
    // 1.67.
    EXPECT_FLOAT_EQ(scores[0], 2.0F);
    // A negative score is multiplied, -2.0 * 1.2 = -2.4, because dividing would raise it.
    EXPECT_FLOAT_EQ(scores[1], -2.4F);
    EXPECT_EQ(scores[2], 5.0F);
    EXPECT_EQ(scores[3], 0.0F);
}

TEST(CohereTokenScoringTests, NeutralSettingsLeaveTheScores) {
    const std::vector<float> original{2.4F, -2.0F, 5.0F};
    std::vector<float> scores = original;
    const std::vector<std::int32_t> history{0, 1, 2, 0, 1};
    CohereTokenScoring::applyRepetitionPenalty(scores, history, 1.0F);
    CohereTokenScoring::applyNoRepeatNgram(scores, history, 0);
    CohereTokenScoring::applyRepetitionPenalty(scores, {}, 1.5F);
    EXPECT_EQ(scores, original);
}

TEST(CohereTokenScoringTests, NoRepeatNgramBansWhatWouldRepeatAnEarlierRun) {
    constexpr std::int32_t a = 1, b = 2, c = 3, d = 4;
    struct Case {
        const char* name;
        std::vector<std::int32_t> history;
        int n;
        std::vector<std::int32_t> bannedIds;
    };
    // In the bigram case the history ends in a, which b and c followed earlier, so both are
    // banned. With n = 1 the prefix is empty and -1 and 99 fall outside the 8 scores.
    const Case cases[] = {
        {"trigram a b c seen, history ends a b", {a, b, c, a, b}, 3, {c}},
        {"bigram: every follower of the last token", {a, b, a, c, a}, 2, {b, c}},
        {"unigram bans everything fed", {a, d, -1, 99}, 1, {a, d}},
        {"history shorter than n bans nothing", {a, b}, 3, {}},
        {"history too short for a prefix", {a}, 3, {}},
        {"no earlier occurrence of the prefix", {a, b, c, d}, 3, {}},
    };
    for (const Case& test : cases) {
        std::vector<float> scores(8, 1.0F);
        CohereTokenScoring::applyNoRepeatNgram(scores, test.history, test.n);
        for (std::int32_t id = 0; id < 8; ++id) {
            const bool expected =
                std::find(test.bannedIds.begin(), test.bannedIds.end(), id) != test.bannedIds.end();
            EXPECT_EQ(scores[std::size_t(id)] == banned, expected) << test.name << ", id " << id;
        }
    }
}

TEST(CohereTokenScoringTests, ArgMaxPicksTheLowestIdOnTies) {
    EXPECT_EQ(CohereTokenScoring::argMax(std::vector<float>{1.0F, 3.0F, 3.0F, 2.0F}), 1);
    EXPECT_EQ(CohereTokenScoring::argMax(std::vector<float>{-5.0F, -5.0F}), 0);
    EXPECT_EQ(CohereTokenScoring::argMax(std::vector<float>{-5.0F, -4.0F, banned}), 1);
}

} // namespace
} // namespace kestrune
