/*
 * Pins the Unicode helpers over UTF-8 text: character splitting, scalar iteration, normalisation,
 * case mapping, character classes, trimming, number spelling and regular expressions. Ill-formed
 * bytes read as U+FFFD when scalars are examined, yet trimming and regex replacement leave the
 * original bytes in the result. Regex matches carry ranges in UTF-16 units, which have to go
 * through utf8Range before they can index the string; matchedRanges gives byte ranges directly.
 */
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace kestrune {
namespace {

using testing::ElementsAre;

TEST(UnicodeTextTests, GraphemeClustersKeepCombinedCharactersWhole) {
    // A base letter with its accent, an emoji with its skin tone, and CR LF each form one cluster,
    // so seven code points make four.
    EXPECT_THAT(UnicodeText::graphemeClusters("e\u0301a\U0001F44D\U0001F3FD\r\n"),
                ElementsAre("e\u0301", "a", "\U0001F44D\U0001F3FD", "\r\n"));
    EXPECT_TRUE(UnicodeText::graphemeClusters("").empty());
    EXPECT_EQ(UnicodeText::graphemeCount("e\u0301a\U0001F44D\U0001F3FD\r\n"), 4U);
    EXPECT_EQ(UnicodeText::graphemeCount(""), 0U);
}

TEST(UnicodeTextTests, EveryScalarReadsInPlaceAndStopsAtTheFirstRefusal) {
    std::u32string seen;
    // The scalar is recorded before the answer is given, so the one that is refused also ends up
    // in `seen`.
    const auto ascii = [&](char32_t scalar) {
        seen.push_back(scalar);
        return scalar < 0x80;
    };
    EXPECT_TRUE(UnicodeText::everyScalar("", ascii));
    EXPECT_TRUE(UnicodeText::everyScalar("abc", ascii));
    // The two calls above share the recorder and have left "abc" in it.
    seen.clear();
    // The "bc" after the refused scalar must not be visited.
    EXPECT_FALSE(UnicodeText::everyScalar("a\u00e9bc", ascii));
    EXPECT_EQ(seen, U"a\u00e9");
    // An ill-formed sequence reads as U+FFFD.
    seen.clear();
    // The literal is split because a hex escape takes as many hex digits as follow, and "b" would
    // be read as part of it.
    EXPECT_FALSE(UnicodeText::everyScalar("a\xff"
                                          "b",
                                          ascii));
    EXPECT_EQ(seen, U"a\uFFFD");
}

TEST(UnicodeTextTests, NormalisationForms) {
    // Canonically equivalent spellings meet under NFC.
    EXPECT_EQ(UnicodeText::normalizedNFC("e\u0301"), UnicodeText::normalizedNFC("\u00e9"));
    EXPECT_EQ(UnicodeText::normalizedNFKD("\u00e9"), "e\u0301");
    EXPECT_EQ(UnicodeText::normalizedNFKD("\uFB01"), "fi"); // compatibility ligature
    EXPECT_EQ(UnicodeText::normalizedNFKD("\u00bd"), "1\u20442");
}

TEST(UnicodeTextTests, FullCaseMappings) {
    EXPECT_EQ(UnicodeText::uppercased("stra\u00dfe"), "STRASSE");
    EXPECT_EQ(UnicodeText::lowercased("\u0130"), "i\u0307");
    EXPECT_EQ(UnicodeText::lowercased("NEURAL-Engine"), "neural-engine");
    EXPECT_EQ(UnicodeText::uppercased(U'\u00df'), "SS");
    EXPECT_EQ(UnicodeText::lowercased(U'\u00c9'), "\u00e9");
    // A lone surrogate is no scalar value, so it is replaced by U+FFFD, which has no case.
    EXPECT_EQ(UnicodeText::uppercased(char32_t{0xD800}), "\uFFFD");
}

// Blank is the narrower class: it takes tab and the space characters but no line breaks, so each
// blank row is also whitespaceOrNewline, while the reverse fails for U+2028, for example.
// Alphanumeric reaches past letters and digits to combining marks and fractions.
TEST(UnicodeTextTests, CharacterSets) {
    struct Case {
        char32_t scalar;
        bool whitespaceOrNewline;
        bool blank;
        bool alphanumeric;
    };
    const Case cases[] = {
        {U' ', true, true, false},        {U'\t', true, true, false},
        {U'\n', true, false, false},      {U'\r', true, false, false},
        {U'\u000B', true, false, false},  {U'\u0085', true, false, false},
        {U'\u00A0', true, true, false},   {U'\u2028', true, false, false}, // line separator, Zl
        {U'\u3000', true, true, false},   {U'a', false, false, true},
        {U'\u0301', false, false, true},  {U'\u0663', false, false, true}, // Arabic-Indic three
        {U'\u00bd', false, false, true},  {U'-', false, false, false},
        {U'\u200B', false, false, false}, // zero width space is a format character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnicodeText::isWhitespaceOrNewline(c.scalar), c.whitespaceOrNewline)
            << std::hex << static_cast<unsigned>(c.scalar);
        EXPECT_EQ(UnicodeText::isBlank(c.scalar), c.blank) << std::hex << unsigned(c.scalar);
        EXPECT_EQ(UnicodeText::isAlphanumeric(c.scalar), c.alphanumeric)
            << std::hex << unsigned(c.scalar);
    }
}

TEST(UnicodeTextTests, Properties) {
    EXPECT_TRUE(UnicodeText::isAlphabetic(U'\u00e9'));
    EXPECT_TRUE(UnicodeText::isAlphabetic(U'\u3042'));
    EXPECT_FALSE(UnicodeText::isAlphabetic(U'1'));
    EXPECT_TRUE(UnicodeText::isWhiteSpace(U'\u0085'));
    EXPECT_FALSE(UnicodeText::isWhiteSpace(U'\u200B'));
    EXPECT_TRUE(UnicodeText::isUppercase(U'\u00c9'));
    EXPECT_FALSE(UnicodeText::isUppercase(U'e'));
    // Emoji covers the number sign and the asterisk; presentation does not.
    EXPECT_TRUE(UnicodeText::isEmoji(U'#'));
    EXPECT_TRUE(UnicodeText::isEmoji(U'*'));
    EXPECT_FALSE(UnicodeText::isEmojiPresentation(U'#'));
    EXPECT_TRUE(UnicodeText::isEmojiPresentation(U'\U0001F600'));
    EXPECT_FALSE(UnicodeText::isEmoji(U'a'));

    // The three types narrow in use: a decimal can stand in a positional number, a superscript two
    // is a digit but cannot, and a half has a value without being a digit.
    EXPECT_EQ(UnicodeText::numericType(U'7'), UnicodeText::NumericType::decimal);
    EXPECT_EQ(UnicodeText::numericType(U'\u00b2'), UnicodeText::NumericType::digit);
    EXPECT_EQ(UnicodeText::numericType(U'\u00bd'), UnicodeText::NumericType::numeric);
    EXPECT_EQ(UnicodeText::numericType(U'x'), std::nullopt);

    EXPECT_EQ(UnicodeText::generalCategory(U'A'), "Lu");
    EXPECT_EQ(UnicodeText::generalCategory(U'7'), "Nd");
    EXPECT_EQ(UnicodeText::generalCategory(U' '), "Zs");
    EXPECT_EQ(UnicodeText::generalCategory(U'\u0301'), "Mn");
    // 0x110000 is one past the last code point; its category is that of the replacement character.
    EXPECT_EQ(UnicodeText::generalCategory(char32_t{0x110000}), "So"); // read as U+FFFD
}

TEST(UnicodeTextTests, NumericValues) {
    EXPECT_EQ(UnicodeText::numericValue(U'7'), 7.0);
    // Fullwidth five and the Han character for ten have values too, so a caller cannot assume
    // ASCII or a result below 10.
    EXPECT_EQ(UnicodeText::numericValue(U'\uff15'), 5.0);
    EXPECT_EQ(UnicodeText::numericValue(U'\u00bd'), 0.5);
    EXPECT_EQ(UnicodeText::numericValue(U'\u5341'), 10.0);
    // A letter gives no value at all, which keeps it apart from a real zero.
    EXPECT_EQ(UnicodeText::numericValue(U'a'), std::nullopt);
}

TEST(UnicodeTextTests, TrimmingKeepsWhatIsInside) {
    // U+00A0 and U+3000 take two and three bytes, so trimming has to step by scalar, not by byte.
    // The space between a and b is kept.
    EXPECT_EQ(UnicodeText::trimmed(" \t\u00a0a b\u3000 ", UnicodeText::isBlank), "a b");
    // A newline is not blank, so trimming stops at it on both sides and the spaces behind it stay.
    EXPECT_EQ(UnicodeText::trimmed("\n a \n", UnicodeText::isBlank), "\n a \n");
    EXPECT_EQ(UnicodeText::trimmed("\n a \n", UnicodeText::isWhitespaceOrNewline), "a");
    EXPECT_EQ(UnicodeText::trimmed("   ", UnicodeText::isBlank), "");
    EXPECT_EQ(UnicodeText::trimmed("", UnicodeText::isBlank), "");
    // Ill-formed bytes inside or at the end stay as they were.
    EXPECT_EQ(UnicodeText::trimmed(" a\xff\xfe ", UnicodeText::isBlank), "a\xff\xfe");
}

TEST(UnicodeTextTests, SpellOutWords) {
    struct Case {
        std::int64_t value;
        const char* words;
    };
    // English wording with a hyphen in compound tens and no "and" after the hundreds, as in "one
    // hundred twelve".
    const Case cases[] = {
        {0, "zero"},
        {5, "five"},
        {21, "twenty-one"},
        {100, "one hundred"},
        {112, "one hundred twelve"},
        {1234, "one thousand two hundred thirty-four"},
        {-5, "minus five"},
        {2023, "two thousand twenty-three"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnicodeText::spellOut(c.value), c.words) << c.value;
    }
    // The exact words for 2^63 - 1 are not pinned; the call just has to produce some text.
    const std::optional<std::string> largest =
        UnicodeText::spellOut(std::numeric_limits<std::int64_t>::max());
    ASSERT_TRUE(largest);
    EXPECT_FALSE(largest->empty());
}

// Calls spellOut from eight threads at once to exercise any state it shares between calls.
TEST(UnicodeTextTests, SpellOutFromManyThreads) {
    std::vector<std::thread> threads;
    // Sized before the threads start: each thread writes its own element, so no lock is needed and
    // no element moves.
    std::vector<std::string> results(8);
    for (std::size_t i = 0; i < results.size(); ++i) {
        // The index is captured by value because the loop goes on changing `i` while the thread
        // runs.
        threads.emplace_back([&results, i] {
            for (int round = 0; round < 200; ++round) {
                results[i] = UnicodeText::spellOut(21).value_or("");
            }
        });
    }
    // Joining comes before the results are read, which makes the threads' writes visible here;
    // destroying a joinable thread would end the process.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::string& result : results) {
        EXPECT_EQ(result, "twenty-one");
    }
}

TEST(UnicodeTextTests, RegexMatchesCarryUtf16RangesAndGroups) {
    // Group 2 is optional, so the two matches below cover both a group that took part and one that
    // did not.
    const UnicodeText::Regex pattern(R"((\d+)(x)?)");
    // "é" is one UTF-16 unit and two bytes; the emoji two units and four bytes.
    const std::string text = "\u00e9 12 \U0001F600 345x";
    const std::vector<UnicodeText::RegexMatch> matches = pattern.allMatches(text);
    ASSERT_EQ(matches.size(), 2u);
    // In UTF-16 units é is 0, the space 1 and "12" starts at 2. The emoji takes units 5 and 6,
    // which puts "345x" at 8.
    EXPECT_EQ(matches[0].groups[0]->range, (UnicodeText::Utf16Range{2, 2}));
    EXPECT_EQ(matches[0].text(1), "12");
    // A group that took no part gives nullopt rather than an empty string, and so does group 7
    // further down, which the pattern does not have.
    EXPECT_EQ(matches[0].text(2), std::nullopt);
    EXPECT_EQ(matches[1].groups[0]->range, (UnicodeText::Utf16Range{8, 4}));
    EXPECT_EQ(matches[1].text(2), "x");
    EXPECT_EQ(matches[1].text(7), std::nullopt);

    // In bytes é takes two, so "12" starts at 3 instead of 2; the emoji's four bytes then push
    // "345x" to 11.
    EXPECT_EQ(UnicodeText::utf8Range(text, matches[0].groups[0]->range),
              (UnicodeText::Utf8Range{3, 2}));
    EXPECT_EQ(UnicodeText::utf8Range(text, matches[1].groups[0]->range),
              (UnicodeText::Utf8Range{11, 4}));
    EXPECT_EQ(pattern.firstMatch(text)->text(0), "12");
    EXPECT_EQ(pattern.firstMatch("none"), std::nullopt);
}

TEST(UnicodeTextTests, Utf16RangesThatDoNotConvert) {
    const std::string text = "a\U0001F600b"; // units: a, high, low, b
    EXPECT_EQ(UnicodeText::utf8Range(text, {1, 2}), (UnicodeText::Utf8Range{1, 4}));
    // An empty range at the very end is valid: 4 units in, 6 bytes in.
    EXPECT_EQ(UnicodeText::utf8Range(text, {4, 0}), (UnicodeText::Utf8Range{6, 0}));
    // Unit 2 is the low half of the pair and has no byte offset of its own; the range after this
    // one starts well but ends at the same place.
    EXPECT_EQ(UnicodeText::utf8Range(text, {2, 1}), std::nullopt); // inside the pair
    EXPECT_EQ(UnicodeText::utf8Range(text, {1, 1}), std::nullopt);
    EXPECT_EQ(UnicodeText::utf8Range(text, {3, 5}), std::nullopt); // past the end
    EXPECT_EQ(UnicodeText::utf8Range(text, {-1, 1}), std::nullopt);
}

TEST(UnicodeTextTests, RegexOnIllFormedTextMapsBackToTheBytes) {
    const UnicodeText::Regex pattern("b+");
    // \xc3 opens a two-byte sequence that the space does not complete, so it is ill-formed as
    // well.
    const std::string text = "a\xff\xc3 bb"; // two ill-formed sequences, each one U+FFFD
    const std::optional<UnicodeText::RegexMatch> match = pattern.firstMatch(text);
    ASSERT_TRUE(match);
    // "bb" starts at byte 4 of the original. Counting each U+FFFD as its own three UTF-8 bytes
    // would give 8 and cut the wrong piece.
    const std::optional<UnicodeText::Utf8Range> bytes =
        UnicodeText::utf8Range(text, match->groups[0]->range);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(text.substr(bytes->offset, bytes->length), "bb");
}

TEST(UnicodeTextTests, RegexReplacesEveryMatchByItsBytes) {
    const UnicodeText::Regex spaces("\\s+");
    const std::string text = " a\u00E9 \t\n\u3000b\xff  ";
    const std::vector<UnicodeText::Utf8Range> ranges = spaces.matchedRanges(text);
    // The middle run is space, tab, newline and the three-byte U+3000: six bytes starting at 4,
    // after the space, a and the two bytes of é.
    EXPECT_EQ(ranges, (std::vector<UnicodeText::Utf8Range>{{0, 1}, {4, 6}, {12, 2}}));
    EXPECT_EQ(spaces.replacingMatches(text, "_"), "_a\u00E9_b\xff_");
    EXPECT_EQ(spaces.replacingMatches("none", "_"), "none");
    // The replacement is literal: "$1" is no group reference and the backslash escapes nothing.
    EXPECT_EQ(UnicodeText::Regex("x").replacingMatches("axbx", "$1\\"), "a$1\\b$1\\");
}

TEST(UnicodeTextTests, RegexOptionsAndBadPatterns) {
    const UnicodeText::Regex insensitive("<TAG>", {.caseInsensitive = true});
    EXPECT_TRUE(insensitive.firstMatch("x<tag>"));
    EXPECT_FALSE(UnicodeText::Regex("<TAG>").firstMatch("x<tag>"));
    // A bad pattern fails when the regex is built, not at the first match.
    EXPECT_THROW(UnicodeText::Regex("(unclosed"), std::invalid_argument);
}

} // namespace
} // namespace kestrune
