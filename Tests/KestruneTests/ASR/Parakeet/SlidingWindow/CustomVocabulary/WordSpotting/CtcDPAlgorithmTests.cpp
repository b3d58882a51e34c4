/*
 * Checks keyword spotting over frames of log-probabilities: which frames a match covers, how it
 * scores, and when matches are merged or dropped. Input is written as short patterns with one
 * character per frame, turned into rows with one dominant entry and passed through a wrapper that
 * fixes the blank id. Scores are a path's log-probability divided by its number of non-wildcard
 * tokens, so a well-matched keyword scores near log(0.97). The last case looks at the dynamic
 * programming tables directly.
 */
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcDPAlgorithm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kestrune {
namespace {

using Match = CtcDPAlgorithm::Match;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

// Ids 0 to 2 are tokens, 3 is the blank.
constexpr std::int64_t blank = 3;

// Takes the row by value and converts that copy in place, so callers can write plain
// probabilities.
std::vector<float> logRow(std::vector<float> probabilities) {
    for (float& value : probabilities) {
        value = std::log(value);
    }
    return probabilities;
}

// One frame per character: '0' to '2' make that token likely, 'b' the
// blank.
std::vector<std::vector<float>> peaks(const std::string& pattern) {
    std::vector<std::vector<float>> frames;
    for (const char symbol : pattern) {
        // Three entries of 0.01 and one of 0.97 add up to 1.
        std::vector<float> probabilities(4, 0.01f);
        probabilities[symbol == 'b' ? blank : static_cast<std::size_t>(symbol - '0')] = 0.97f;
        frames.push_back(logRow(probabilities));
    }
    return frames;
}

// The default minimum of -1 separates good from bad paths: a clean match scores about -0.03, while
// two tokens with one on a 0.01 entry average about -2.3.
std::vector<Match> spot(const std::vector<std::vector<float>>& frames,
                        const std::vector<std::int64_t>& keyword, float minScore = -1.0f,
                        bool merge = true) {
    return CtcDPAlgorithm::ctcWordSpotMultiple(frames, keyword, minScore, merge, blank);
}

TEST(CtcDPAlgorithmTests, AKeywordIsFoundWithItsFirstTokenFrameAndTheFrameAfterItsLast) {
    const std::vector<Match> matches = spot(peaks("bb12bb"), {1, 2});
    ASSERT_THAT(matches, SizeIs(1));
    // Two tokens at log(0.97) each, divided by 2, give log(0.97) again. The end is exclusive: the
    // tokens sit on frames 2 and 3.
    EXPECT_NEAR(matches[0].score, std::log(0.97f), 1e-6f);
    EXPECT_EQ(matches[0].startFrame, 2);
    EXPECT_EQ(matches[0].endFrame, 4);
}

TEST(CtcDPAlgorithmTests, EqualAdjacentIdsNeedABlankFrameBetweenThem) {
    // The path needs a blank between the two tokens, but here it can only get one by using 0.01
    // entries, which puts it below the default minimum.
    EXPECT_THAT(spot(peaks("b11b"), {1, 1}), IsEmpty());
    EXPECT_THAT(spot(peaks("b1b1b"), {1, 1}), ElementsAre(testing::Field(&Match::startFrame, 1)));
    EXPECT_THAT(spot(peaks("b12b"), {1, 2}), SizeIs(1));
}

TEST(CtcDPAlgorithmTests, DistantMatchesComeInOrderAndAFlatTopGivesItsLastRow) {
    const std::vector<Match> twice = spot(peaks("b12bbbbbb12b"), {1, 2});
    ASSERT_THAT(twice, SizeIs(2));
    EXPECT_EQ(twice[0].startFrame, 1);
    EXPECT_EQ(twice[0].endFrame, 3);
    EXPECT_EQ(twice[1].startFrame, 9);
    EXPECT_EQ(twice[1].endFrame, 11);

    // Rows 1 and 2 score alike; only the second is a detection.
    const std::vector<Match> flat = spot(peaks("11b"), {1});
    ASSERT_THAT(flat, SizeIs(1));
    EXPECT_EQ(flat[0].startFrame, 1);
    EXPECT_EQ(flat[0].endFrame, 2);
}

TEST(CtcDPAlgorithmTests, OverlappingMatchesMergeIntoTheHigherScoreAndTheLaterEnd) {
    // The likely tokens run 1, 2, 1, 2, so the keyword occurs twice back to back, and the second
    // time with the higher probabilities.
    const std::vector<std::vector<float>> frames{
        logRow({0.02f, 0.9f, 0.02f, 0.06f}), logRow({0.02f, 0.02f, 0.9f, 0.06f}),
        logRow({0.02f, 0.95f, 0.01f, 0.02f}), logRow({0.01f, 0.02f, 0.95f, 0.02f})};

    const std::vector<Match> separate = spot(frames, {1, 2}, -1.0f, false);
    ASSERT_THAT(separate, SizeIs(2));
    EXPECT_EQ(separate[0].endFrame, 2);
    // The second match starts exactly where the first ends, at frame 2. Such touching ranges
    // already count as overlapping when merging is on.
    EXPECT_EQ(separate[1].startFrame, 2);

    const std::vector<Match> merged = spot(frames, {1, 2});
    ASSERT_THAT(merged, SizeIs(1));
    EXPECT_NEAR(merged[0].score, std::log(0.95f), 1e-5f);
    // The start comes from the higher-scoring match, so the merged range does not reach back to
    // the first one.
    EXPECT_EQ(merged[0].startFrame, 2);
    EXPECT_EQ(merged[0].endFrame, 4);
}

TEST(CtcDPAlgorithmTests, OnlyMatchesThatReachTheMinimumScoreCount) {
    // Too few frames, or no ids: nothing at all.
    EXPECT_THAT(spot(peaks("1"), {1, 2}, -100.0f), IsEmpty());
    EXPECT_THAT(spot(peaks("12"), {}, -100.0f), IsEmpty());

    // The tokens appear in the wrong order, so one of them must use a 0.01 entry: (log(0.01) +
    // log(0.97)) / 2 is about -2.3. The low minimum lets this through.
    const std::vector<Match> weak = spot(peaks("b21b"), {1, 2}, -100.0f);
    // Without this check the loop below would pass on an empty list.
    ASSERT_THAT(weak, testing::Not(IsEmpty()));
    for (const Match& match : weak) {
        EXPECT_LT(match.score, -1.0f);
    }
    EXPECT_THAT(spot(peaks("b21b"), {1, 2}, -1.0f), IsEmpty());
}

TEST(CtcDPAlgorithmTests, WildcardsMatchAnyFrameAndAreNotCountedInTheScore) {
    // The wildcard, id -1, takes the frame of token 0 at no cost. The sum of two token scores is
    // divided by 2, not 3.
    const std::vector<Match> bridged = spot(peaks("b102b"), {1, -1, 2});
    ASSERT_THAT(bridged, SizeIs(1));
    EXPECT_NEAR(bridged[0].score, std::log(0.97f), 1e-6f);
    EXPECT_EQ(bridged[0].startFrame, 1);
    EXPECT_EQ(bridged[0].endFrame, 4);

    EXPECT_EQ(CtcDPAlgorithm::nonWildcardCount(std::vector<std::int64_t>{-1, 4, -1}), 1);
    // Two wildcards need a blank between them; with no tokens to count the
    // path's log-probability is divided by 1.
    const std::vector<Match> onlyWildcards = spot(peaks("bbb"), {-1, -1});
    ASSERT_THAT(onlyWildcards, SizeIs(1));
    EXPECT_NEAR(onlyWildcards[0].score, std::log(0.97f), 1e-6f);
}

TEST(CtcDPAlgorithmTests, TokensOutsideTheFrameAreUnreachableAndABlankOutsideCostsNothing) {
    // Id 7 lies beyond the 4 entries of a frame. The minimum is far below what any path over 0.01
    // entries could score, so the empty result shows that no path exists.
    EXPECT_THAT(spot(peaks("b12b"), {7, 2}, -1e30f), IsEmpty());

    const CtcDPAlgorithm::Tables tables =
        CtcDPAlgorithm::fillDPTable(peaks("1b"), std::vector<std::int64_t>{1}, 9);
    // Row 0 and column 0 stand for no frames and no tokens, so 2 frames and 1 id give 3 by 2. An
    // empty keyword costs 0 there, but a token cannot be matched before the first frame.
    EXPECT_EQ(tables.rows, 3u);
    EXPECT_EQ(tables.columns, 2u);
    EXPECT_EQ(tables.dpAt(0, 0), 0.0f);
    EXPECT_EQ(tables.dpAt(0, 1), CtcDPAlgorithm::veryLow);
    // The blank after the token absorbs frame 1 at no cost.
    EXPECT_EQ(tables.dpAt(2, 1), tables.dpAt(1, 1));
    // The path still starts at frame 0, and its last match stays at row 1, so the absorbed blank
    // does not lengthen the match.
    EXPECT_EQ(tables.backtrackAt(2, 1), 0);
    EXPECT_EQ(tables.lastMatchAt(2, 1), 1);
}

} // namespace
} // namespace kestrune
