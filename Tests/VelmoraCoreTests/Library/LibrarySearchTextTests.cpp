/*
 * Checks the text side of library search: folding, matching, and the patterns built for SQL LIKE
 * and the trigram index.
 */
#include "VelmoraCore/Library/LibrarySearchText.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(LibrarySearchTextTest, FoldsCaseAndDropsCombiningMarks) {
    // Folding can change the length: "ß" becomes two letters, and a separate combining accent
    // disappears just like a composed one.
    EXPECT_EQ(LibrarySearchText::folded(u"Café CRÈME"), QStringLiteral("cafe creme"));
    EXPECT_EQ(LibrarySearchText::folded(u"Cafe\u0301"), QStringLiteral("cafe"));
    EXPECT_EQ(LibrarySearchText::folded(u"Straße"), QStringLiteral("strasse"));
    EXPECT_EQ(LibrarySearchText::folded(u"İstanbul"), QStringLiteral("istanbul"));
    EXPECT_EQ(LibrarySearchText::folded(u"ΣΟΦΊΑ"), QStringLiteral("σοφια"));
}

TEST(LibrarySearchTextTest, MatchesCaseAndAccentInsensitiveContainment) {
    EXPECT_TRUE(LibrarySearchText::matches(u"Meet at the Café at noon", u"cafe"));
    // An empty query matches every text.
    EXPECT_TRUE(LibrarySearchText::matches(u"anything", u""));
    EXPECT_FALSE(LibrarySearchText::matches(u"Meet at the bar", u"cafe"));
}

// Percent and underscore are wildcards in LIKE, and the backslash that escapes them must itself be
// doubled.
TEST(LibrarySearchTextTest, LikePatternEscapesWildcards) {
    EXPECT_EQ(LibrarySearchText::containsPattern(QStringLiteral("50%_a\\b")),
              QStringLiteral("%50\\%\\_a\\\\b%"));
}

TEST(LibrarySearchTextTest, TrigramExpressionNeedsThreeCharactersAndQuotesEachTerm) {
    EXPECT_EQ(LibrarySearchText::trigramMatchExpression(QStringLiteral("ab")), std::nullopt);
    // Two emoji are four UTF-16 units but only two characters, too few for a trigram.
    EXPECT_EQ(LibrarySearchText::trigramMatchExpression(QStringLiteral("\U0001F600\U0001F600")),
              std::nullopt);
    // The terms are the overlapping runs of three characters, here ab" and b"c, with the quote
    // doubled inside each quoted term.
    EXPECT_EQ(LibrarySearchText::trigramMatchExpression(QStringLiteral("ab\"c")),
              QStringLiteral("\"ab\"\"\" AND \"b\"\"c\""));
    // The run "abc" occurs twice but is asked for once.
    EXPECT_EQ(LibrarySearchText::trigramMatchExpression(QStringLiteral("abcabc")),
              QStringLiteral("\"abc\" AND \"bca\" AND \"cab\""));
    EXPECT_EQ(LibrarySearchText::trigramMatchExpression(QStringLiteral("x\U0001F600yz")),
              QStringLiteral("\"x\U0001F600y\" AND \"\U0001F600yz\""));
}

} // namespace
} // namespace velmora
