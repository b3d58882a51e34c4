/*
 * Runs three ways of aligning two sequences on small inputs: a suffix laid against a prefix, the
 * longest shared run within limits, and the longest common subsequence. The first two tests are
 * tables whose rows carry their own limits and expected result, std::nullopt meaning no match. A
 * SequenceMatch is written as the start in the first sequence, the start in the second, then the
 * length. The last test gives one pair of inputs to all three searches.
 */
#include "Kestrune/ASR/Parakeet/Chunking/SequenceMatcher.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using Ints = std::vector<int>;

const auto sameInt = [](int left, int right) {
    return left == right;
};

TEST(SequenceMatcherTest, SuffixPrefixMatchFindsTheLongestOverlap) {
    struct Case {
        const char* name;
        Ints previous;
        Ints current;
        std::int64_t maxOverlap;
        std::optional<SequenceMatch> expected;
    };
    // The limit is on the length of the overlap. With 3, the last three of {7, 1, 2, 1, 2} are {2,
    // 1, 2}, which differ from the leading {1, 2, 1}, so length 2 is left and the match starts at
    // index 3. With 10, length 4 fits and wins. A limit of 1 rules out everything, since a match
    // needs two elements.
    const std::vector<Case> cases = {
        {"overlap of two", {1, 2, 3, 4}, {3, 4, 5}, 10, SequenceMatch{2, 0, 2}},
        {"maxOverlap 1 allows none", {1, 2, 3, 4}, {3, 4, 5}, 1, std::nullopt},
        {"the longest of several wins",
         {7, 1, 2, 1, 2},
         {1, 2, 1, 2, 9},
         10,
         SequenceMatch{1, 0, 4}},
        {"maxOverlap caps the length", {7, 1, 2, 1, 2}, {1, 2, 1, 2, 9}, 3, SequenceMatch{3, 0, 2}},
        {"a single common element is no match", {1, 2, 3}, {3, 4}, 10, std::nullopt},
        {"whole sequences", {5, 6}, {5, 6}, 10, SequenceMatch{0, 0, 2}},
        {"too short", {5}, {5, 6}, 10, std::nullopt},
        {"empty", {}, {}, 10, std::nullopt},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(SequenceMatcher::findSuffixPrefixMatch(item.previous, item.current,
                                                         item.maxOverlap, sameInt),
                  item.expected)
            << item.name;
    }
}

TEST(SequenceMatcherTest, BoundedSubstringMatchPrefersLengthThenEarlyStarts) {
    struct Case {
        const char* name;
        Ints previous;
        Ints current;
        std::int64_t maxSearchLength;
        std::int64_t boundarySearchFrames;
        std::optional<SequenceMatch> expected;
    };
    // Left starts count from the end: with five elements and a search length of 3 the first is 5 -
    // 3 = 2, so the {1, 2} at index 0 is out of reach. Right starts must lie below the boundary
    // value: the run at index 3 is missed with 3 and found with 4.
    const std::vector<Case> cases = {
        {"longest run wins over an earlier shorter one",
         {1, 2, 8, 3, 4, 5},
         {9, 1, 2, 3, 4, 5},
         6,
         20,
         SequenceMatch{3, 3, 3}},
        {"among equal lengths the earliest left start",
         {1, 2, 3, 4},
         {3, 4, 1, 2},
         4,
         20,
         SequenceMatch{0, 2, 2}},
        {"among equal left starts the earliest right start",
         {1, 2, 9},
         {0, 1, 2, 1, 2},
         3,
         20,
         SequenceMatch{0, 1, 2}},
        {"right starts limited by the boundary search",
         {1, 2, 9},
         {0, 0, 0, 1, 2},
         3,
         3,
         std::nullopt},
        {"the last right start inside the boundary search",
         {1, 2, 9},
         {0, 0, 0, 1, 2},
         3,
         4,
         SequenceMatch{0, 3, 2}},
        {"left starts limited to the last maxSearchLength",
         {1, 2, 9, 9, 9},
         {1, 2},
         3,
         20,
         std::nullopt},
        {"a search length below 2 finds nothing", {1, 2}, {1, 2}, 1, 20, std::nullopt},
        {"a negative boundary search finds nothing", {1, 2}, {1, 2}, 2, -1, std::nullopt},
        {"one element on a side", {1}, {1, 2}, 2, 20, std::nullopt},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(SequenceMatcher::findBoundedSubstringMatch(item.previous, item.current,
                                                             item.maxSearchLength,
                                                             item.boundarySearchFrames, sameInt),
                  item.expected)
            << item.name;
    }
}

TEST(SequenceMatcherTest, LongestCommonSubsequenceListsPairsInOrder) {
    const auto sameLetter = [](char left, char right) {
        return left == right;
    };
    // Skipped elements leave no entry: b pairs 1 with 0 and c pairs 2 with 2, while a and x do not
    // appear.
    EXPECT_EQ(SequenceMatcher::findLongestCommonSubsequence(std::string("abc"), std::string("bxc"),
                                                            sameLetter),
              (std::vector<SequenceMatch>{{1, 0, 1}, {2, 2, 1}}));
    // Ties step left in the backtrack, so the later pairing of a repeated
    // element is the one kept.
    EXPECT_EQ(SequenceMatcher::findLongestCommonSubsequence(std::string("aa"), std::string("a"),
                                                            sameLetter),
              (std::vector<SequenceMatch>{{1, 0, 1}}));
    // Only the size is checked, since several common subsequences of length 4 exist, among them
    // bcba and bdab.
    EXPECT_EQ(SequenceMatcher::findLongestCommonSubsequence(std::string("abcbdab"),
                                                            std::string("bdcaba"), sameLetter)
                  .size(),
              4U);
    EXPECT_TRUE(SequenceMatcher::findLongestCommonSubsequence(std::string("abc"),
                                                              std::string("xyz"), sameLetter)
                    .empty());
    EXPECT_TRUE(
        SequenceMatcher::findLongestCommonSubsequence(std::string(), std::string("xyz"), sameLetter)
            .empty());
}

TEST(SequenceMatcherTest, TheCallersPredicateDecidesEquality) {
    // Elements of two types, compared without regard to case.
    const std::vector<char> letters{'x', 'a', 'b'};
    const std::string text = "ABy";
    const auto sameIgnoringCase = [](char left, char right) {
        // std::tolower is undefined for negative values other than EOF, and a plain char may be
        // negative, hence the casts.
        return std::tolower(static_cast<unsigned char>(left)) ==
               std::tolower(static_cast<unsigned char>(right));
    };
    EXPECT_EQ(SequenceMatcher::findSuffixPrefixMatch(letters, text, 5, sameIgnoringCase),
              (SequenceMatch{1, 0, 2}));
    EXPECT_EQ(SequenceMatcher::findBoundedSubstringMatch(letters, text, 3, 20, sameIgnoringCase),
              (SequenceMatch{1, 0, 2}));
    // The run that the two searches above report as one match of length 2 comes out here as two
    // pairs of length 1; neighbours are not merged.
    EXPECT_EQ(SequenceMatcher::findLongestCommonSubsequence(letters, text, sameIgnoringCase),
              (std::vector<SequenceMatch>{{1, 0, 1}, {2, 1, 1}}));
}

} // namespace
} // namespace kestrune
