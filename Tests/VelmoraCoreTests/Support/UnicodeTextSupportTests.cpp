/*
 * Checks grapheme splitting, case mapping, canonical comparison and character classes with text
 * from many scripts. Lengths are counted in three ways here: graphemes for counts and prefixes,
 * UTF-16 units for boundaries, and single code points for the class tests. Mixing them up goes
 * unnoticed with ASCII, so most rows use text in which they differ.
 */
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace Unicode = UnicodeTextSupport;

TEST(UnicodeTextSupportTests, CountsUserPerceivedCharacters) {
    const struct {
        const char* name;
        QString text;
        qsizetype count;
        QString last;
    } cases[] = {
        {"empty", "", 0, ""},
        {"ASCII", "abc", 3, "c"},
        {"CR LF is one character", "a\r\nb\r\n", 4, "\r\n"},
        {"combining marks stay with their letter", "e\u0301e\u0301\u0323x\u0301", 3, "x\u0301"},
        {"emoji flags", "🇫🇷🇩🇪", 2, "🇩🇪"},
        {"a family joined by zero-width joiners", "👨‍👩‍👧!", 2, "!"},
        {"skin-tone modifier", "👍🏽", 1, "👍🏽"},
        {"Hangul syllable from jamo", "\u1100\u1161\u11A8", 1, "\u1100\u1161\u11A8"},
        {"Devanagari with vowel signs", "किताब", 3, "ब"},
        {"Hebrew with points", "שָׁלוֹם", 4, "ם"},
        {"CJK", "你好。", 3, "。"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Unicode::graphemeCount(testCase.text), testCase.count) << testCase.name;
        EXPECT_EQ(Unicode::lastGrapheme(testCase.text), testCase.last) << testCase.name;
        // Both the start and the end are boundaries, so n graphemes give n + 1 entries and empty
        // text gives one. The two flags give three, the last at 8 units.
        const std::vector<qsizetype> boundaries = Unicode::graphemeBoundaries(testCase.text);
        EXPECT_EQ(qsizetype(boundaries.size()), testCase.count + 1) << testCase.name;
        EXPECT_EQ(boundaries.back(), testCase.text.size()) << testCase.name;
    }
    // The limit counts graphemes: a prefix of 1 keeps all four units of the flag. A limit beyond
    // the text returns the whole text.
    EXPECT_EQ(Unicode::graphemePrefix(u"🇫🇷🇩🇪x", 1), u"🇫🇷");
    EXPECT_EQ(Unicode::graphemePrefix(u"e\u0301a", 1), u"e\u0301");
    EXPECT_EQ(Unicode::graphemePrefix(u"abc", 10), u"abc");
    EXPECT_EQ(Unicode::graphemePrefix(u"abc", 0), u"");
    EXPECT_EQ(Unicode::firstGrapheme(u"\r\nx"), u"\r\n");
}

TEST(UnicodeTextSupportTests, MapsCaseInFullWhateverTheLocale) {
    // Full mapping can change the length, as "ß" becomes "SS" and "İ" becomes "i" plus a combining
    // dot, so offsets into the old text do not carry over. Capital sigma becomes "ς" at the end of
    // a word and "σ" elsewhere.
    const struct {
        QString text;
        QString upper;
        QString lower;
    } cases[] = {
        {"straße", "STRASSE", "straße"},
        {"İstanbul", "İSTANBUL", "i\u0307stanbul"},
        {"ırmak", "IRMAK", "ırmak"},
        {"ﬁne", "FINE", "ﬁne"},
        {"e\u0301cole", "E\u0301COLE", "e\u0301cole"},
        {"ΟΔΟΣ", "ΟΔΟΣ", "οδος"},
        {"ǆ", "Ǆ", "ǆ"},
        {"שלום 🇫🇷", "שלום 🇫🇷", "שלום 🇫🇷"},
        {"", "", ""},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Unicode::uppercased(testCase.text), testCase.upper)
            << testCase.text.toStdString();
        EXPECT_EQ(Unicode::lowercased(testCase.text), testCase.lower)
            << testCase.text.toStdString();
    }
}

TEST(UnicodeTextSupportTests, ComparesCanonically) {
    // The same word in four units and in five, as "é" is one code point or a letter with a mark.
    EXPECT_TRUE(Unicode::canonicallyEquivalent(u"caf\u00e9", u"cafe\u0301"));
    EXPECT_FALSE(Unicode::canonicallyEquivalent(u"cafe", u"cafe\u0301"));
    EXPECT_EQ(Unicode::canonicallyComposed(u"cafe\u0301"), u"caf\u00e9");
    EXPECT_EQ(Unicode::compareCanonically(u"caf\u00e9", u"cafe\u0301"), 0);
    // Case counts and no language order is applied: "Z" is U+005A and "z" is U+007A.
    EXPECT_LT(Unicode::compareCanonically(u"Zurich", u"zurich"), 0);
    // Code point order, not UTF-16 order: U+1F600 sorts after U+FF01.
    EXPECT_GT(Unicode::compareCanonically(u"😀", u"！"), 0);
}

TEST(UnicodeTextSupportTests, ClassesCharactersByTheirBase) {
    using Unicode::firstScalar;
    // Only the first of the flag's two code points is returned. Empty text gives U+0000, so that
    // result alone does not prove that a character was there.
    EXPECT_EQ(firstScalar(u"🇫🇷"), U'\U0001F1EB');
    EXPECT_EQ(firstScalar(u""), U'\0');
    for (const char32_t letter : {U'a', U'É', U'ß', U'ı', U'你', U'ש', U'ا'}) {
        EXPECT_TRUE(Unicode::isLetter(letter)) << uint32_t(letter);
    }
    // A combining mark and half of a flag are not letters on their own, though they belong to a
    // grapheme.
    for (const char32_t notLetter : {U'3', U'.', U'\u0301', U'\U0001F1EB', U' '}) {
        EXPECT_FALSE(Unicode::isLetter(notLetter)) << uint32_t(notLetter);
    }
    EXPECT_TRUE(Unicode::isNumber(U'٣'));
    EXPECT_TRUE(Unicode::isUppercase(U'É'));
    // This is the title-case form, a category of its own between upper and lower case.
    EXPECT_FALSE(Unicode::isUppercase(U'ǅ'));
    for (const char32_t mark : {U'.', U')', U'"', U'%', U'。', U'؟', U'«', U'_'}) {
        EXPECT_TRUE(Unicode::isPunctuation(mark)) << uint32_t(mark);
    }
    // Unicode classes "$" as a currency symbol, whereas "%" and "_" are punctuation.
    EXPECT_FALSE(Unicode::isPunctuation(U'$'));
    for (const char32_t space : {U' ', U'\n', U'\u00A0', U'\u3000', U'\u2028'}) {
        EXPECT_TRUE(Unicode::isWhitespace(space)) << uint32_t(space);
    }
    // Despite its name, the zero-width space lacks the white-space property, so it does not
    // separate words.
    EXPECT_FALSE(Unicode::isWhitespace(U'\u200B'));
}

} // namespace
} // namespace velmora
