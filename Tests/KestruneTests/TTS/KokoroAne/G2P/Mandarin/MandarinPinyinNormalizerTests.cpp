/*
 * Checks the two ways of reading a pinyin syllable, each against a table of inputs and expected
 * base, tone and erhua flag. normalize accepts any text and takes the tone from diacritics, while
 * parseDigitForm accepts only letters followed by a tone digit and otherwise returns nothing.
 */
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinPinyinNormalizer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrune {
namespace {

using Syllable = MandarinPinyinNormalizer::Syllable;

TEST(MandarinPinyinNormalizerTests, ToneMarksGiveBaseLettersAndTheLastTone) {
    struct Case {
        const char* text;
        Syllable syllable;
    };
    // Tone 5 is the result when no mark is found, even for empty text. In "Nǐ3" the tone 3 comes
    // from the mark and the digit merely stays in the base.
    const Case cases[] = {
        {"zh\u014dng", {"zhong", 1, false}},
        {"ma", {"ma", 5, false}},
        {"n\u01da", {"nv", 3, false}},
        {"l\u00fc", {"lv", 5, false}},
        {"\u01f9", {"n", 4, false}},
        {"\u1e3f", {"m", 2, false}},
        // The last marked vowel wins.
        {"h\u01ceo\u00e0", {"haoa", 4, false}},
        // Decomposed marks read as the precomposed vowel.
        {"ha\u030co", {"hao", 3, false}},
        // Everything else is copied as it is, case and digits included.
        {"N\u01d03", {"Ni3", 3, false}},
        {"", {"", 5, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MandarinPinyinNormalizer::normalize(c.text), c.syllable);
    }
}

TEST(MandarinPinyinNormalizerTests, DigitFormNeedsLettersAndOneToneDigit) {
    struct Case {
        const char* text;
        std::optional<Syllable> syllable;
    };
    // Unlike normalize, this form lower-cases its letters. Digits outside 1 to 5, a full-width
    // digit and a vowel that already carries a tone mark are refused.
    const Case cases[] = {
        {"zi4", Syllable{"zi", 4, false}},
        {"ZHONG1", Syllable{"zhong", 1, false}},
        {"l\u00fc3", Syllable{"lv", 3, false}},
        {"L\u00dc3", Syllable{"lv", 3, false}},
        {"ma5", Syllable{"ma", 5, false}},
        {"ma0", std::nullopt},
        {"ma6", std::nullopt},
        {"ma", std::nullopt},
        {"4", std::nullopt},
        {"zi!4", std::nullopt},
        {"n\u01d03", std::nullopt},
        {"ma\uff13", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MandarinPinyinNormalizer::parseDigitForm(c.text), c.syllable);
    }
}

} // namespace
} // namespace kestrune
