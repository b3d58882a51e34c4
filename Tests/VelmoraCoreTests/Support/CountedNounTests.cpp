/*
 * Pins that a count of exactly 1 takes the singular and the other listed counts the plural. Each
 * row goes through both countedNoun, which puts the number before the noun, and nounForCount,
 * which gives the noun alone.
 */
#include "VelmoraCore/Support/CountedNoun.h"

#include <gtest/gtest.h>

namespace velmora {
namespace countedNounTests {

TEST(CountedNounTest, OneTakesTheSingularEveryOtherCountThePlural) {
    struct Case {
        qint64 count;
        QString text;
        QString noun;
    };
    // 21 ends in 1 and -1 has magnitude 1, yet both take the plural. 1000 is written without a
    // group separator.
    const Case cases[] = {
        {1, "1 item", "item"},         {2, "2 items", "items"},   {0, "0 items", "items"},
        {11, "11 items", "items"},     {21, "21 items", "items"}, {-1, "-1 items", "items"},
        {1000, "1000 items", "items"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(countedNoun(c.count, u"item", u"items"), c.text) << c.count;
        EXPECT_EQ(nounForCount(c.count, u"item", u"items"), c.noun) << c.count;
    }
    // Irregular plurals come from the caller, never from adding an "s".
    EXPECT_EQ(countedNoun(1, u"match", u"matches"), "1 match");
    EXPECT_EQ(countedNoun(3, u"match", u"matches"), "3 matches");
}

} // namespace countedNounTests
} // namespace velmora
