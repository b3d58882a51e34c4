/*
 * Covers edit distance and literal replacement. Distance over text counts user-visible characters,
 * with canonically equivalent spellings equal, while distance over lists compares whole elements.
 */
#include "Kestrune/Shared/Text/StringUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace {

TEST(StringUtilsTests, DistanceBetweenTexts) {
    struct Case {
        const char* first;
        const char* second;
        std::size_t distance;
    };
    // "kitten" becomes "sitting" in three steps: k to s, e to i, and an added g. Comparing bytes
    // or code points instead would break the accent and emoji rows.
    const Case cases[] = {
        {"kitten", "sitting", 3},
        {"", "abc", 3},
        {"abc", "", 3},
        {"", "", 0},
        {"abc", "abd", 1},
        {"ab", "ba", 2},                           // a transposition is two steps
        {"\u00e9", "e\u0301", 0},                  // canonically equivalent
        {"caf\u00e9", "cafe\u0301s", 1},           // one character added
        {"\U0001F44D\U0001F3FD", "\U0001F44D", 1}, // an emoji with its skin tone is one character
        {"\u0440\u0435\u043a\u0430", "\u0440\u0443\u043a\u0430", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtils::levenshteinDistance(std::string(c.first), std::string(c.second)),
                  c.distance)
            << c.first << " / " << c.second;
    }
}

TEST(StringUtilsTests, DistanceBetweenLists) {
    EXPECT_EQ(StringUtils::levenshteinDistance(std::vector<int>{1, 2, 3}, std::vector<int>{1, 3}),
              1u);
    // "york" to "work" is one replacement however many letters differ, and "city" is one
    // insertion, giving 2.
    EXPECT_EQ(StringUtils::levenshteinDistance(std::vector<std::string>{"new", "york"},
                                               std::vector<std::string>{"new", "work", "city"}),
              2u);
    EXPECT_EQ(StringUtils::levenshteinDistance(std::vector<int>{}, std::vector<int>{4, 5}), 2u);
}

TEST(StringUtilsTests, ReplacingOccurrencesLeftToRightWithoutRescanning) {
    // In "aaaa" the matches start at 0 and 2 and do not overlap, so two replacements leave "aa".
    // Replacing "x" with "xx" must go on after the inserted text, or it would match its own output
    // without end. An empty target changes nothing.
    const struct {
        std::string text, target, replacement, result;
    } cases[] = {
        {"a--b--", "--", "-", "a-b-"},
        {"aaaa", "aa", "a", "aa"},
        {"x", "x", "xx", "xx"},
        {"abc", "", "z", "abc"},
        {"", "a", "b", ""},
        {"caf\u00E9 caf\u00E9", "\u00E9", "e", "cafe cafe"},
    };
    for (const auto& [text, target, replacement, result] : cases) {
        EXPECT_EQ(StringUtils::replacingOccurrences(text, target, replacement), result) << text;
    }
}

} // namespace
} // namespace kestrune
