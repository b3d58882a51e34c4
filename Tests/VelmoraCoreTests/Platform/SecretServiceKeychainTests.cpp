/*
 * Round-trips secrets through SecretServiceKeychain's static calls, which share no object: what
 * links a store to a later read or remove is the pair of service name and account. The fixture
 * makes one random service name per test and clears it afterwards, so every test starts with no
 * items under its name.
 */
#include "VelmoraCore/Platform/Desktop/SecretServiceKeychain.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class SecretServiceKeychainTest : public testing::Test {
protected:
    // A service name of this test's own, so runs never see each other's items.
    const QString service_ =
        QStringLiteral("com.dantrel.test.") + QUuid::createUuid().toString(QUuid::Id128);

    // Both accounts are removed whichever test ran. A test that stored only one, or none, is fine,
    // because removing a missing item just returns false.
    void TearDown() override {
        SecretServiceKeychain::remove(service_, QStringLiteral("first"));
        SecretServiceKeychain::remove(service_, QStringLiteral("second"));
    }
};

TEST_F(SecretServiceKeychainTest, StoredSecretReadsBackPerAccount) {
    SecretServiceKeychain::store(service_, QStringLiteral("first"), "sk-first-key");
    // C3 A9 is the UTF-8 form of é, so this secret shows that bytes outside ASCII come back
    // unchanged.
    SecretServiceKeychain::store(service_, QStringLiteral("second"), "cl\xC3\xA9-second");

    EXPECT_EQ(SecretServiceKeychain::read(service_, QStringLiteral("first")),
              QByteArray("sk-first-key"));
    EXPECT_EQ(SecretServiceKeychain::read(service_, QStringLiteral("second")),
              QByteArray("cl\xC3\xA9-second"));
}

TEST_F(SecretServiceKeychainTest, StoringAgainReplacesTheSecret) {
    SecretServiceKeychain::store(service_, QStringLiteral("first"), "old");
    SecretServiceKeychain::store(service_, QStringLiteral("first"), "new");
    EXPECT_EQ(SecretServiceKeychain::read(service_, QStringLiteral("first")), QByteArray("new"));
}

TEST_F(SecretServiceKeychainTest, RemovedOrMissingItemsReadAsNothing) {
    // Nothing is stored yet, so absence must read as nullopt and not as an empty secret.
    EXPECT_EQ(SecretServiceKeychain::read(service_, QStringLiteral("first")), std::nullopt);
    EXPECT_FALSE(SecretServiceKeychain::remove(service_, QStringLiteral("first")));

    SecretServiceKeychain::store(service_, QStringLiteral("first"), "value");
    EXPECT_TRUE(SecretServiceKeychain::remove(service_, QStringLiteral("first")));
    EXPECT_EQ(SecretServiceKeychain::read(service_, QStringLiteral("first")), std::nullopt);
}

} // namespace
} // namespace velmora
