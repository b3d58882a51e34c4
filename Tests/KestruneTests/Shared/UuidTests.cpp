#include "Kestrune/Shared/Uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace kestrune {
namespace {

TEST(UuidTests, RandomIdentifiersAreVersionFourAndDistinct) {
    std::set<Uuid> seen;
    const std::regex canonical(
        "[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    for (int i = 0; i < 1000; ++i) {
        const Uuid id = Uuid::random();
        EXPECT_TRUE(std::regex_match(id.text(), canonical)) << id.text();
        EXPECT_TRUE(seen.insert(id).second);
    }
}

TEST(UuidTests, TextFollowsTheBytes) {
    Uuid::Bytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 17);
    }
    EXPECT_EQ(Uuid(bytes).text(), "00112233-4455-6677-8899-AABBCCDDEEFF");
    EXPECT_EQ(Uuid().text(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(Uuid(bytes), Uuid(bytes));
    EXPECT_NE(Uuid(bytes), Uuid());
}

} // namespace
} // namespace kestrune
