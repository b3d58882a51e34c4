/*
 * Checks matching, replacing, pattern escaping and match filtering under Unicode rules. Many cases
 * go through replaceAll with a visible marker, so one result string shows where matches fell and
 * how many there were. Offsets count UTF-16 units, as QString does, so a character beyond U+FFFF
 * takes two. One test ties "\s" to the white-space functions of UnicodeTextSupport, so neither can
 * change alone.
 */
#include "VelmoraCore/Support/UnicodeRegularExpression.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(UnicodeRegularExpressionTests, MatchesByUnicodeRules) {
    // In the last row "x*" matches nothing at 0, 1 and 2. Each empty match must still move the
    // search on by one character, or it would never end.
    const struct {
        const char* name;
        QString pattern;
        Qt::CaseSensitivity caseSensitivity;
        QString text;
        QString replaced;
    } cases[] = {
        {"\\s is Unicode white space", "\\s+", Qt::CaseSensitive, "a\u00A0b\u3000c\u2028d",
         "a_b_c_d"},
        {"\\b keeps a combining mark with its letter", "\\bum\\b", Qt::CaseSensitive,
         "um um\u0301 mum", "_ um\u0301 mum"},
        {"\\b between letters of other scripts", "\\bдом\\b", Qt::CaseSensitive, "дом домик",
         "_ домик"},
        {"full case folding: ß and SS", "straße", Qt::CaseInsensitive, "STRASSE Straße", "_ _"},
        {"dotless and dotted I fold apart from i", "i", Qt::CaseInsensitive, "iIıİ", "__ıİ"},
        {"Greek final sigma folds with sigma", "σ", Qt::CaseInsensitive, "Σσς", "___"},
        {"\\p{L} covers every script", "\\p{L}+", Qt::CaseSensitive, "ab 你好 שלום 3", "_ _ _ 3"},
        {"a character beyond U+FFFF is one character", "^.$", Qt::CaseSensitive, "😀", "_"},
        {"$ before a final line break", "end$", Qt::CaseSensitive, "the end\n", "the _\n"},
        {"empty matches advance", "x*", Qt::CaseSensitive, "ab", "_a_b_"},
    };
    for (const auto& testCase : cases) {
        const UnicodeRegularExpression regex(testCase.pattern, testCase.caseSensitivity);
        // An invalid pattern leaves text unchanged, so validity is settled first to keep the two
        // kinds of failure apart.
        ASSERT_TRUE(regex.isValid()) << testCase.name;
        EXPECT_EQ(regex.replaceAll(testCase.text, "_"), testCase.replaced) << testCase.name;
    }
}

// The text code tidies white space by hand, relying on "\s" being exactly
// the white-space test of UnicodeTextSupport.
TEST(UnicodeRegularExpressionTests, WhitespaceClassIsExactlyTheWhitespaceProperty) {
    QString everyScalar;
    QString expected;
    for (char32_t scalar = 1; scalar <= 0x10FFFF; ++scalar) {
        // Surrogates are not scalar values; they exist only as halves of a UTF-16 pair.
        if (scalar >= 0xD800 && scalar <= 0xDFFF) {
            continue;
        }
        const QString character = QString::fromUcs4(&scalar, 1);
        everyScalar += character;
        if (!UnicodeTextSupport::isWhitespace(scalar)) {
            expected += character;
        }
    }
    // Deleting each "\s" match must leave exactly the characters the property rejects, so a
    // difference in either direction fails.
    EXPECT_EQ(UnicodeRegularExpression("\\s").replaceAll(everyScalar, ""), expected);
    // Halves of pairs are skipped because one unit alone says nothing about the character. The
    // remaining units are also compared with Qt's own test.
    for (const QChar unit : everyScalar) {
        if (!unit.isSurrogate()) {
            ASSERT_EQ(UnicodeTextSupport::isWhitespaceUnit(unit), unit.isSpace())
                << int(unit.unicode());
        }
    }
}

TEST(UnicodeRegularExpressionTests, ReportsMatchAndGroupRangesInUtf16Offsets) {
    const UnicodeRegularExpression regex("(🇫🇷)|(x)");
    const QString text = "a🇫🇷x";
    const auto matches = regex.allMatches(text);
    ASSERT_EQ(matches.size(), 2u);
    // The flag is two code points of two units each, so it spans 1 to 5 with the end excluded. A
    // group that took no part has -1 for both ends, and its captured text is empty.
    EXPECT_EQ(matches[0].groups,
              (std::vector<UnicodeRegularExpression::Range>{{1, 5}, {1, 5}, {-1, -1}}));
    EXPECT_EQ(matches[1].captured(text, 2), u"x");
    EXPECT_EQ(matches[1].captured(text, 1), u"");
    EXPECT_EQ(regex.firstMatch(text)->start(), 1);
    EXPECT_FALSE(regex.firstMatch("abc"));
}

TEST(UnicodeRegularExpressionTests, ReplacementTemplatesAndLiteralPatterns) {
    const UnicodeRegularExpression swap("(\\w+)-(\\w+)");
    // Here $1 is "ab" and $2 is "cd", while a backslash keeps the last $1 as plain text.
    EXPECT_EQ(swap.replaceAll("ab-cd", "$2-$1 \\$1"), "cd-ab $1");

    const QString allPunctuation = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ a\tb ß";
    const UnicodeRegularExpression literal(UnicodeRegularExpression::escapedPattern(allPunctuation),
                                           Qt::CaseInsensitive);
    ASSERT_TRUE(literal.isValid());
    EXPECT_EQ(literal.replaceAll("<" + allPunctuation + ">", "X"), "<X>");
    // A mere part of the text must not match. If the "|" were left unescaped, it would split the
    // pattern into alternatives that could match on their own.
    EXPECT_EQ(literal.replaceAll("!\"#$%", "X"), "!\"#$%");
}

TEST(UnicodeRegularExpressionTests, AFilterRefusesMatchesLikeAFailedAssertion) {
    // Refusing "aa" at 0 goes on at 1, where "aa" matches again; the accepted
    // match then ends the overlap, as "(?<!^)aa" would.
    const UnicodeRegularExpression pairs("aa");
    const auto notAtStart = [](const UnicodeRegularExpression::Match& match) {
        return match.start() > 0;
    };
    // The match at 0 is refused and 1 to 3 accepted; the search goes on at 3, where a single "a"
    // is left.
    const auto matches = pairs.allMatches("aaaa", notAtStart);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].groups.front(), (UnicodeRegularExpression::Range{1, 3}));

    // A refused match before a character beyond U+FFFF resumes after it.
    const UnicodeRegularExpression any(".");
    // The characters start at 0, 2 and 3. Going on at 1 after the refusal would land inside the
    // first pair.
    const auto afterFirst = any.allMatches("😀x😀", notAtStart);
    ASSERT_EQ(afterFirst.size(), 2u);
    EXPECT_EQ(afterFirst[0].groups.front(), (UnicodeRegularExpression::Range{2, 3}));

    // Refusing an empty match at the end stops the search.
    EXPECT_TRUE(UnicodeRegularExpression("$").allMatches("ab", notAtStart).size() == 1u);
    // The only match is empty, at 0, and is refused; with no character left to step over, the
    // search must end.
    EXPECT_TRUE(UnicodeRegularExpression("x*").allMatches("", notAtStart).empty());
}

TEST(UnicodeRegularExpressionTests, AnInvalidPatternMatchesNothing) {
    const UnicodeRegularExpression broken("(unclosed");
    EXPECT_FALSE(broken.isValid());
    EXPECT_FALSE(broken.firstMatch("(unclosed"));
    EXPECT_TRUE(broken.allMatches("(unclosed").empty());
    // Replacing returns the input as it was, so a broken pattern loses no text.
    EXPECT_EQ(broken.replaceAll("(unclosed", "x"), "(unclosed");
}

} // namespace
} // namespace velmora
