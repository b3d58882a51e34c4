/*
 * Exercises the choice of a token in a preferred script from parallel lists of candidate ids and
 * logits. The filter looks up each id's text in the vocabulary, keeps candidates whose text fits
 * the script, and picks the one with the highest logit. Its probability comes from a softmax over
 * all paired candidates, including those the script rules out, so rejecting a token does not raise
 * the winner's probability.
 */
#include "Kestrune/Shared/Text/TokenLanguageFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kestrune {
namespace {

using TokenLanguageFilter::FilteredToken;
using TokenLanguageFilter::filterTopK;

// U+2581 marks the start of a word in a piece; it has to be ignored when the script of the piece
// is judged.
const std::string boundary = "\u2581";

// Id 999 is left out on purpose of this table, as a test below needs an id with no text.
const std::unordered_map<int, std::string> vocabulary{
    {5, boundary + "при"},            // Cyrillic
    {9, boundary + "the"},            // Latin
    {11, boundary},                   // a bare word boundary
    {12, "caf\u00e9"},                // Latin with Latin-1 letter
    {13, "при" + std::string("a")},   // Cyrillic with an ASCII letter
    {14, "\u1f00\u03bb\u03c6\u03b1"}, // polytonic Greek
    {15, "42,"},                      // digits and punctuation
    {16, "a\tb"},                     // a control character
    {17, "\u4e2d"},                   // no script of ours
    {18, boundary + "and"},
};

// Binds the shared vocabulary so that each test states just its candidates and script.
std::optional<FilteredToken> filter(const std::vector<int>& ids, const std::vector<float>& logits,
                                    Script script) {
    return filterTopK(ids, logits, vocabulary, script);
}

TEST(TokenLanguageFilterTests, PicksTheBestCandidateOfThePreferredScript) {
    const auto latin = filter({5, 9}, {2.0f, 1.0f}, Script::latin);
    ASSERT_TRUE(latin);
    EXPECT_EQ(latin->tokenId, 9);
    // With logits 2 and 1, subtracting the larger leaves exponents 0 and -1, so the Latin token
    // gets e^-1 / (1 + e^-1), about 0.269. A softmax over Latin candidates alone would give 1.
    EXPECT_NEAR(latin->probability, std::exp(-1.0) / (1 + std::exp(-1.0)), 1e-6);

    const auto cyrillic = filter({5, 9}, {2.0f, 1.0f}, Script::cyrillic);
    ASSERT_TRUE(cyrillic);
    EXPECT_EQ(cyrillic->tokenId, 5);
    EXPECT_NEAR(cyrillic->probability, 1 / (1 + std::exp(-1.0)), 1e-6);
}

TEST(TokenLanguageFilterTests, ScriptAcceptanceByToken) {
    struct Case {
        int id;
        Script script;
        bool accepted;
    };
    // Text without letters, such as the bare boundary or "42,", fits the scripts tried with it.
    // Cyrillic does not admit an ASCII letter, and a control character spoils an otherwise Latin
    // piece.
    const Case cases[] = {
        {11, Script::latin, true}, {11, Script::cyrillic, true},  {11, Script::greek, true},
        {12, Script::latin, true}, {12, Script::cyrillic, false}, {13, Script::cyrillic, false},
        {14, Script::greek, true}, {14, Script::latin, false},    {15, Script::cyrillic, true},
        {15, Script::greek, true}, {16, Script::latin, false},    {17, Script::latin, false},
        {9, Script::greek, false},
    };
    for (const Case& c : cases) {
        // A single candidate leaves acceptance by script as the one thing that decides the result.
        const auto result = filter({c.id}, {0.0f}, c.script);
        EXPECT_EQ(result.has_value(), c.accepted) << c.id << " " << static_cast<int>(c.script);
    }
}

TEST(TokenLanguageFilterTests, EarlierCandidateWinsATie) {
    // Equal logits share the softmax evenly, hence 0.5; a later candidate needs a strictly higher
    // logit to win.
    const auto result = filter({9, 18}, {1.5f, 1.5f}, Script::latin);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->tokenId, 9);
    EXPECT_NEAR(result->probability, 0.5, 1e-6);
}

TEST(TokenLanguageFilterTests, UnknownIdsAreNeverChosenButCountInTheSoftmax) {
    const auto result = filter({999, 9}, {3.0f, 1.0f}, Script::latin);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->tokenId, 9);
    // The unknown id holds the top logit, 3, so the winner's share is e^-2 / (1 + e^-2), about
    // 0.119.
    EXPECT_NEAR(result->probability, std::exp(-2.0) / (1 + std::exp(-2.0)), 1e-6);
}

TEST(TokenLanguageFilterTests, OnlyTheCommonLengthOfTheListsIsUsed) {
    // Id 18 has no logit and is dropped, so the expected probability is the one for two
    // candidates.
    const auto result = filter({5, 9, 18}, {2.0f, 1.0f}, Script::latin);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->tokenId, 9);
    EXPECT_NEAR(result->probability, std::exp(-1.0) / (1 + std::exp(-1.0)), 1e-6);
}

TEST(TokenLanguageFilterTests, NoCandidateOrNoListGivesNothing) {
    EXPECT_FALSE(filter({}, {}, Script::latin));
    EXPECT_FALSE(filter({9}, {}, Script::latin));
    // Both lists are filled here, but one piece is Cyrillic and the other is in no supported
    // script.
    EXPECT_FALSE(filter({5, 17}, {1.0f, 2.0f}, Script::latin));
}

// A token is still chosen when the softmax has no usable value; its probability falls to 0 instead
// of becoming NaN.
TEST(TokenLanguageFilterTests, NonFiniteLogitsGiveProbabilityZero) {
    constexpr float infinity = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // Two negative infinities leave nothing to divide by, a positive one gives infinity minus
    // infinity, and NaN is tried in both places because comparisons with it are false whichever
    // side it is on.
    const std::vector<std::vector<float>> logitLists = {
        {-infinity, -infinity}, {infinity, 1.0f}, {nan, 1.0f}, {1.0f, nan}};
    for (const std::vector<float>& logits : logitLists) {
        const auto result = filter({9, 18}, logits, Script::latin);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->probability, 0.0f) << logits[0] << " " << logits[1];
    }
}

} // namespace
} // namespace kestrune
