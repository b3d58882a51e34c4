/*
 * Checks that an account survives encoding and decoding, and that session values compare by their
 * kind as well as by the account they carry.
 */
#include "VelmoraCore/Account/Account.h"
#include "VelmoraCore/Account/AccountSession.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace accountTests {

const Account ada{.userID = "u1", .email = "ada@example.com", .displayName = "Ada"};

TEST(AccountTests, DisplayNameIsWrittenOnlyWhenPresent) {
    EXPECT_EQ(Account::decode(ada.encode()), ada);
    const Account unnamed{.userID = "u2", .email = "b@example.com"};
    // An absent name must leave the key out of the JSON altogether.
    EXPECT_FALSE(unnamed.toJson().contains("display_name"));
    EXPECT_EQ(Account::decode(unnamed.encode()), unnamed);
    // An empty name still counts as a name, so it must not equal an absent one.
    EXPECT_NE(unnamed, (Account{.userID = "u2", .email = "b@example.com", .displayName = ""}));
}

TEST(AccountSessionTests, SignedInAndRefreshingDifferForTheSameAccount) {
    EXPECT_NE(AccountSession::signedIn(ada), AccountSession::refreshing(ada));
    EXPECT_EQ(AccountSession::refreshing(ada), AccountSession::refreshing(ada));
    EXPECT_EQ(AccountSession::refreshing(ada).account(), ada);
    // Signed out and signing in both carry no account, yet must stay unequal.
    EXPECT_EQ(AccountSession::signedOut().account(), std::nullopt);
    EXPECT_EQ(AccountSession::signingIn().account(), std::nullopt);
    EXPECT_NE(AccountSession::signedOut(), AccountSession::signingIn());
}

} // namespace accountTests
} // namespace
} // namespace velmora
