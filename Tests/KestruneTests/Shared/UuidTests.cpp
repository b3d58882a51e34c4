#include "Kestrune/Shared/Uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_set>

namespace kestrune {
namespace {

TEST(UuidTests, RandomIdentifiersAreVersionFourAndDistinct) {
    std::set<std::string> seen;
    for (int index = 0; index < 200; ++index) {
        const std::string text = Uuid::random().uuidString();
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
        EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF-"), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(UuidTests, TextFormReadsBackInEitherCase) {
    const std::optional<Uuid> upper = Uuid::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    const std::optional<Uuid> lower = Uuid::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(*upper, *lower);
    EXPECT_EQ(lower->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(std::hash<Uuid>()(*upper), std::hash<Uuid>()(*lower));
    const Uuid random = Uuid::random();
    EXPECT_EQ(Uuid::fromString(random.uuidString()), random);
}

TEST(UuidTests, MalformedTextsAreRefused) {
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
        EXPECT_FALSE(Uuid::fromString(text)) << text;
    }
}

} // namespace
} // namespace kestrune
