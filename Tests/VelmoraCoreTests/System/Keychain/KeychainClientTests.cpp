/*
 * Exercises the keychain client against the desktop's real Secret Service, so the fixture tests
 * need one running. They follow an item from absent to stored, replaced and deleted, checking the
 * status at each step. The last test checks, in a separate process, what the client reports when
 * the session bus can't be reached.
 */
#include "VelmoraCore/Contracts/Keychain/KeychainClient.h"
#include "VelmoraCore/Platform/Desktop/SecretServiceKeychain.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmora {
namespace {

using KeychainStatus = KeychainClient::Status;

class KeychainClientTest : public testing::Test {
protected:
    const KeychainClient client_ = SecretServiceKeychain::client();
    // A service of this test's own, so runs never see each other's items.
    const KeychainClient::Query query_{
        QStringLiteral("com.dantrel.test.") + QUuid::createUuid().toString(QUuid::Id128), {}};

    // Runs after a failed test too, so an item stored under query_ isn't left in the keyring.
    void TearDown() override { SecretServiceKeychain::remove(query_.service, query_.account); }

    // Returns the status and the secret together, so one comparison also shows that a failed read
    // yields no data.
    std::pair<KeychainStatus, std::optional<QByteArray>> read() const {
        std::optional<QByteArray> result;
        const KeychainStatus status = client_.copyMatching(query_, result);
        return {status, result};
    }
};

TEST_F(KeychainClientTest, StatusesFollowTheItemsLife) {
    EXPECT_EQ(read(), std::pair(KeychainClient::itemNotFound, std::optional<QByteArray>()));
    EXPECT_EQ(client_.deleteItem(query_), KeychainClient::itemNotFound);

    EXPECT_EQ(client_.add(query_, "first"), KeychainClient::success);
    EXPECT_EQ(read(), std::pair(KeychainClient::success, std::optional<QByteArray>("first")));
    // Adding again replaces the secret in place.
    EXPECT_EQ(client_.add(query_, "second"), KeychainClient::success);
    EXPECT_EQ(read(), std::pair(KeychainClient::success, std::optional<QByteArray>("second")));

    EXPECT_EQ(client_.deleteItem(query_), KeychainClient::success);
    EXPECT_EQ(read().first, KeychainClient::itemNotFound);
}

TEST_F(KeychainClientTest, ItemsWithAndWithoutAnAccountAreApart) {
    const KeychainClient::Query withAccount{query_.service, QStringLiteral("session")};
    ASSERT_EQ(client_.add(withAccount, "token"), KeychainClient::success);
    // A query without an account must not match an item of the same service that has one.
    EXPECT_EQ(read().first, KeychainClient::itemNotFound);
    EXPECT_EQ(client_.deleteItem(withAccount), KeychainClient::success);
}

TEST_F(KeychainClientTest, SecretTheServiceCannotCarryIsRefusedUnwritten) {
    // The explicit length of 8 keeps the zero byte and the text after it; from the literal alone
    // the array would end after "sk-".
    EXPECT_EQ(client_.add(query_, QByteArray("sk-\0tail", 8)), KeychainClient::parameterError);
    EXPECT_EQ(read().first, KeychainClient::itemNotFound);
}

// Points the session bus at nothing, then asks the Secret Service for an
// item, stores one and removes one.
bool everyCallReportsUnavailable() {
    // Changes the environment of the whole process, so this function must not run in the process
    // that runs the other tests.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dantrel-test-bus", 1);
    const KeychainClient client = SecretServiceKeychain::client();
    const KeychainClient::Query query{QStringLiteral("com.dantrel.test.unreachable"), {}};
    std::optional<QByteArray> result;
    return client.copyMatching(query, result) == KeychainClient::notAvailable &&
           client.add(query, "secret") == KeychainClient::notAvailable &&
           client.deleteItem(query) == KeychainClient::notAvailable;
}

// Runs in a process of its own, which has never reached the Secret Service.
TEST(KeychainClientUnreachableTests, UnreachableServiceIsAStatusNotAnException) {
    // This style starts the test program again for the child instead of only forking, so the child
    // inherits no open bus connection. The result comes back as the exit code, 0 when all three
    // calls reported notAvailable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(everyCallReportsUnavailable() ? 0 : 1), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace velmora
