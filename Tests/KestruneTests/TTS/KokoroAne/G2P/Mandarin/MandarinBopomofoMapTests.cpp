/*
 * Checks how MandarinBopomofoMap turns a pinyin syllable with a tone into the symbols of the voice
 * model's vocabulary. The first test runs whole syllables through encode; the second looks at two
 * spelling steps on their own, the rewriting of y and w spellings and the special finals after
 * sibilants. The last one pins the sizes of the tables.
 */
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinBopomofoMap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrune {
namespace {

TEST(MandarinBopomofoMapTests, EncodesSyllablesAsVocabularyTokens) {
    // An empty optional means the syllable can't be written at all, which differs from a result
    // without a tone digit.
    struct Case {
        const char* syllable;
        int tone;
        bool erhua;
        std::optional<std::string> tokens;
    };
    // The longest initial is taken off and the rest looked up as a final, some of which are
    // written with a Chinese character: "zhong" is zh and ong, so ㄓ and 中. After j, u is read as
    // ü, so "jue" ends in 月 just as "yue" does. The r-suffix goes between final and tone, as in
    // ㄏ穵ㄦ1.
    const Case cases[] = {
        {"ni", 3, false, "ㄋㄧ3"},
        {"zhong", 1, false, "ㄓ中1"},
        {"shi", 4, false, "ㄕ十4"},
        {"zi", 4, false, "ㄗㄭ4"},
        {"ri", 4, false, "ㄖ十4"},
        {"er", 2, false, "ㄦ2"},
        {"yi", 1, false, "ㄧ1"},
        {"you", 3, false, "又3"},
        {"wu", 3, false, "ㄨ3"},
        {"yu", 2, false, "ㄩ2"},
        {"yue", 4, false, "月4"},
        {"yuan", 2, false, "元2"},
        {"yun", 2, false, "云2"},
        {"ju", 4, false, "ㄐㄩ4"},
        {"jue", 2, false, "ㄐ月2"},
        {"xiong", 2, false, "ㄒ用2"},
        {"lun", 2, false, "ㄌ文2"},
        {"gui", 4, false, "ㄍ为4"},
        {"jiu", 3, false, "ㄐ又3"},
        {"lv", 3, false, "ㄌㄩ3"},
        {"nve", 4, false, "ㄋ月4"},
        {"hua", 1, true, "ㄏ穵ㄦ1"},
        {"a", 5, false, "ㄚ5"},
        // No initial: the final alone.
        {"e", 2, false, "ㄜ2"},
        {"ai", 4, false, "ㄞ4"},
        {"ang", 1, false, "ㄤ1"},
        // An initial with an empty rest.
        {"b", 1, false, "ㄅ1"},
        // Tones outside 1 to 5 add no digit.
        {"ma", 0, false, "ㄇㄚ"},
        {"ma", 6, false, "ㄇㄚ"},
        // Finals without a symbol.
        {"ng", 2, false, std::nullopt},
        {"huar", 1, false, std::nullopt},
        {"", 1, false, std::nullopt},
        // A letter carrying a combining mark is not the initial it starts with.
        {"z\u0301i", 4, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.syllable) + " " + std::to_string(c.tone));
        EXPECT_EQ(MandarinBopomofoMap::encode(c.syllable, c.tone, c.erhua), c.tokens);
    }
}

TEST(MandarinBopomofoMapTests, LookupSpellingsAndSibilantFinals) {
    // Only whole spellings are rewritten: "yuan" becomes "van", but "yuanr" comes back unchanged.
    EXPECT_EQ(MandarinBopomofoMap::normalizePinyinForLookup("yuan"), "van");
    EXPECT_EQ(MandarinBopomofoMap::normalizePinyinForLookup("weng"), "ueng");
    EXPECT_EQ(MandarinBopomofoMap::normalizePinyinForLookup("yuanr"), "yuanr");
    EXPECT_EQ(MandarinBopomofoMap::normalizePinyinForLookup(""), "");

    struct Case {
        const char* initial;
        const char* final;
        const char* fixed;
    };
    // An "i" becomes "ii" after z and s and "iii" after zh and r. Other initials, no initial, and
    // finals that merely start with "i" leave it alone.
    const Case cases[] = {
        {"z", "i", "ii"}, {"s", "i", "ii"}, {"zh", "i", "iii"}, {"r", "i", "iii"},
        {"j", "i", "i"},  {"", "i", "i"},   {"z", "in", "in"},
    };
    for (const Case& c : cases) {
        // sibilantIFix changes its argument in place, so it needs a string of its own.
        std::string final = c.final;
        MandarinBopomofoMap::sibilantIFix(c.initial, final);
        EXPECT_EQ(final, c.fixed) << c.initial << c.final;
    }
}

TEST(MandarinBopomofoMapTests, TablesHoldTheirEntries) {
    // An entry added to or taken from a table must be matched here. The ideographic full stop is
    // not allowed as such; MandarinG2P::normalizeText turns it into "." first.
    EXPECT_EQ(MandarinBopomofoMap::initialMap().size(), 21u);
    EXPECT_EQ(MandarinBopomofoMap::finalMap().size(), 38u);
    EXPECT_EQ(MandarinBopomofoMap::allowedPunctuation().size(), 15u);
    EXPECT_TRUE(MandarinBopomofoMap::allowedPunctuation().contains("\u2026"));
    EXPECT_TRUE(MandarinBopomofoMap::allowedPunctuation().contains(" "));
    EXPECT_FALSE(MandarinBopomofoMap::allowedPunctuation().contains("\u3002"));
}

} // namespace
} // namespace kestrune
