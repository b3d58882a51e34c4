/*
 * Checks identifiers as values and as text: random ones carry the version 4 marks, bytes map to
 * text in order, and parsing accepts either letter case but no other layout. Text is written in
 * upper case, so a lower-case input does not come back as it was typed.
 */
#include "Kestrune/Shared/Uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace kestrune {
namespace {

TEST(UuidTests, RandomIdentifiersAreVersionFourAndDistinct) {
    std::set<Uuid> seen;
    // The 4 that opens the third group is the version, and 8, 9, A or B opening the fourth is the
    // variant.
    const std::regex canonical(
        "[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    for (int i = 0; i < 1000; ++i) {
        const Uuid id = Uuid::random();
        EXPECT_TRUE(std::regex_match(id.text(), canonical)) << id.text();
        // insert reports false in `second` when the set already holds an equal identifier.
        EXPECT_TRUE(seen.insert(id).second);
    }
}

TEST(UuidTests, TextFollowsTheBytes) {
    Uuid::Bytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // 17 is 0x11, so byte i shows as its own digit twice, up to 15 * 17 = 255; a swapped or
        // shifted byte would stand out in the text.
        bytes[i] = static_cast<std::uint8_t>(i * 17);
    }
    EXPECT_EQ(Uuid(bytes).text(), "00112233-4455-6677-8899-AABBCCDDEEFF");
    EXPECT_EQ(Uuid().text(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(Uuid(bytes), Uuid(bytes));
    EXPECT_NE(Uuid(bytes), Uuid());
}

TEST(UuidTests, TextReadsBackInEitherCase) {
    const std::optional<Uuid> upper = Uuid::fromText("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    const std::optional<Uuid> lower = Uuid::fromText("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(*upper, *lower);
    EXPECT_EQ(lower->text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // Equal identifiers must hash alike, or a hash table would miss one read from the other
    // spelling.
    EXPECT_EQ(std::hash<Uuid>()(*upper), std::hash<Uuid>()(*lower));
    const Uuid random = Uuid::random();
    EXPECT_EQ(Uuid::fromText(random.text()), random);
}

TEST(UuidTests, MalformedTextsAreRefused) {
    // Length alone is not enough: the last two texts have the right 36 characters, but one has its
    // first hyphen a place early and the other starts with a blank.
    for (const char* text : {
             "",
             "E621E1F8C36C495A93FC0C247A3E6E5F",
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF",
             "E621E1F8-C36C-495A-93FC_0C247A3E6E5F",
             "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
             "E621E1F-8C36C-495A-93FC-0C247A3E6E5F",
             " E621E1F8-C36C-495A-93FC-0C247A3E6E5",
         }) {
        EXPECT_FALSE(Uuid::fromText(text)) << text;
    }
}

} // namespace
} // namespace kestrune
