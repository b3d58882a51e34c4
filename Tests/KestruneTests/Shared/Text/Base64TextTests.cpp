/*
 * Pins a lenient Base64 decoder: characters outside the alphabet are skipped, but what remains
 * must form complete groups of four with padding only at the very end. Broken input gives
 * `nullopt`, while empty input gives an empty byte list.
 */
#include "Kestrune/Shared/Text/Base64Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Base64TextTests, DecodesWholeAndPaddedGroups) {
    EXPECT_EQ(Base64Text::decodeIgnoringUnknownCharacters(""), Bytes{});
    EXPECT_EQ(Base64Text::decodeIgnoringUnknownCharacters("TWFu"), (Bytes{'M', 'a', 'n'}));
    EXPECT_EQ(Base64Text::decodeIgnoringUnknownCharacters("TWE="), (Bytes{'M', 'a'}));
    EXPECT_EQ(Base64Text::decodeIgnoringUnknownCharacters("TQ=="), (Bytes{'M'}));
    // The sextets 62, 63, 62, 63 join to the 24 bits of `fb ff bf`.
    EXPECT_EQ(Base64Text::decodeIgnoringUnknownCharacters("+/+/"), (Bytes{0xfb, 0xff, 0xbf}));
}

TEST(Base64TextTests, LeavesOutCharactersOutsideTheAlphabet) {
    EXPECT_EQ(Base64Text::decodeIgnoringUnknownCharacters("TW\nFu\r\n TQ\t=="),
              (Bytes{'M', 'a', 'n', 'M'}));
    // The URL-safe `-` is skipped like any other foreign character, not read as `+`.
    EXPECT_EQ(Base64Text::decodeIgnoringUnknownCharacters("T!W*F-u"), (Bytes{'M', 'a', 'n'}));
}

TEST(Base64TextTests, RejectsBrokenGroupsAndMisplacedPadding) {
    for (const std::string text : {"TWF", "TWFuT", "T===", "TW=u", "TQ==TWFu", "=TWF"}) {
        EXPECT_EQ(Base64Text::decodeIgnoringUnknownCharacters(text), std::nullopt) << text;
    }
}

} // namespace
} // namespace kestrune
