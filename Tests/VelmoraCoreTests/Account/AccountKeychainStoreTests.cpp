/*
 * Checks how the account store keeps a refresh token and a cached account in a keychain under two
 * service names, a current one and a legacy one. Most tests run it over an in-memory keychain that
 * records calls and can be told to fail for a given service and item, then compare the stored
 * bytes, the call order and the log. The last test runs the same store over the Secret Service and
 * therefore needs a running one.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/Account/AccountKeychainStore.h"
#include "VelmoraCore/Platform/Desktop/SecretServiceKeychain.h"
#include "VelmoraCoreTests/Account/MemoryKeychain.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::MemoryKeychain;
using Call = MemoryKeychain::Call;

// In the expected log lines below, these two appear as com.dantrel.account and
// com.velmora.dantrel.account.
const QString current = AccountKeychainStore::currentService;
const QString legacy = AccountKeychainStore::legacyService;
const QString tokenItem = QStringLiteral("refreshToken");
const QString accountItem = QStringLiteral("account");
const char* const logCategory = "com.dantrel.AccountKeychainStore";

// Returns the captured texts in order and fails the test for a message that isn't critical, so
// callers need to compare just the wording.
QStringList logLines(const dantrel::test::LogCapture& log) {
    QStringList lines;
    for (const auto& [type, text] : log.messages()) {
        EXPECT_EQ(type, QtCriticalMsg) << text.toStdString();
        lines.append(text);
    }
    return lines;
}

class AccountKeychainStoreTest : public testing::Test {
protected:
    // Declared before store_, whose initializer takes its client from it; members are built in
    // declaration order.
    MemoryKeychain keychain_;
    AccountKeychainStore store_{keychain_.client()};
};

TEST_F(AccountKeychainStoreTest, SavedSessionReadsBackUnderTheCurrentServiceOnly) {
    const Account account{.userID = "u1", .email = "ada@example.com", .displayName = "Ada"};
    store_.saveRefreshToken(QStringLiteral("R1"));
    store_.saveAccount(account);

    EXPECT_EQ(keychain_.item(current, tokenItem), QByteArray("R1"));
    // The comparison is byte for byte, so it also fixes the compact form and the alphabetical
    // order of the keys.
    EXPECT_EQ(keychain_.item(current, accountItem),
              QByteArray(R"({"display_name":"Ada","email":"ada@example.com","user_id":"u1"})"));
    EXPECT_EQ(store_.refreshToken(), QStringLiteral("R1"));
    EXPECT_EQ(store_.cachedAccount(), account);
    // Two items in total means that neither was written under the legacy service as well.
    EXPECT_EQ(keychain_.state().items.size(), 2);
}

TEST_F(AccountKeychainStoreTest, WriteDeletesBothNamesBeforeAdding) {
    keychain_.put(legacy, tokenItem, "old");
    store_.saveRefreshToken(QStringLiteral("R2"));
    // The legacy copy has to go on a write too, or the old token would stay in the keychain beside
    // R2. The order is part of the expectation: both deletes precede the add.
    EXPECT_EQ(keychain_.state().calls, (QList<Call>{{"delete", current, tokenItem},
                                                    {"delete", legacy, tokenItem},
                                                    {"add", current, tokenItem}}));
    EXPECT_EQ(keychain_.item(legacy, tokenItem), std::nullopt);
}

// With nothing under the current service, the read falls back to the legacy item and moves it: the
// value is added under the current name and the old copy is gone afterwards.
TEST_F(AccountKeychainStoreTest, LegacyItemIsCopiedForwardOnFirstRead) {
    keychain_.put(legacy, tokenItem, "legacy-token");
    EXPECT_EQ(store_.refreshToken(), QStringLiteral("legacy-token"));
    EXPECT_EQ(keychain_.item(current, tokenItem), QByteArray("legacy-token"));
    EXPECT_EQ(keychain_.item(legacy, tokenItem), std::nullopt);
}

TEST_F(AccountKeychainStoreTest, CurrentCopyWinsAndLegacyCopyStaysUntilTheNextWrite) {
    keychain_.put(current, tokenItem, "new");
    keychain_.put(legacy, tokenItem, "old");
    EXPECT_EQ(store_.refreshToken(), QStringLiteral("new"));
    // A read that finds the current item leaves the legacy one alone; it takes the save below to
    // remove it.
    EXPECT_EQ(keychain_.item(legacy, tokenItem), QByteArray("old"));
    store_.saveRefreshToken(QStringLiteral("newer"));
    EXPECT_EQ(keychain_.item(legacy, tokenItem), std::nullopt);
}

// The add under the current service is made to fail, so the move can't finish. The caller still
// gets the token, and two lines are logged: one from the write with its status, one from the
// copy-forward.
TEST_F(AccountKeychainStoreTest, FailedCopyForwardStillAnswersWithTheLegacyValue) {
    keychain_.put(legacy, tokenItem, "legacy-token");
    keychain_.state().failingAdds.insert({current, tokenItem}, KeychainClient::notAvailable);
    const dantrel::test::LogCapture log(logCategory);
    EXPECT_EQ(store_.refreshToken(), QStringLiteral("legacy-token"));
    EXPECT_EQ(logLines(log),
              (QStringList{"Keychain write failed for refreshToken: -25291",
                           "Keychain copy-forward failed for refreshToken; continuing with "
                           "legacy value"}));
}

TEST_F(AccountKeychainStoreTest, UnusableTokenBytesReadAsNone) {
    // An empty value and bytes that are not valid UTF-8. Both count as no token, rather than as an
    // empty or garbled one.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\xff\xfe\x80", 3)}) {
        keychain_.put(current, tokenItem, bytes);
        EXPECT_EQ(store_.refreshToken(), std::nullopt) << bytes.toHex().toStdString();
    }
}

TEST_F(AccountKeychainStoreTest, AccountItemsThatAreNoAccountReadAsNoneWithoutALog) {
    // The email is required and must be a string, while a null display name is accepted and reads
    // as an absent one.
    const struct {
        const char* name;
        QByteArray json;
        std::optional<Account> expected;
    } cases[] = {
        {"no email", R"({"user_id":"u1"})", std::nullopt},
        {"numeric email", R"({"user_id":"u1","email":42})", std::nullopt},
        {"not JSON", "account", std::nullopt},
        {"null display name", R"({"user_id":"u1","email":"a@b.c","display_name":null})",
         Account{.userID = "u1", .email = "a@b.c", .displayName = std::nullopt}},
    };
    for (const auto& testCase : cases) {
        keychain_.put(current, accountItem, testCase.json);
        // A new capture per case ties a logged message to the case that caused it.
        const dantrel::test::LogCapture log(logCategory);
        EXPECT_EQ(store_.cachedAccount(), testCase.expected) << testCase.name;
        EXPECT_TRUE(log.messages().isEmpty()) << testCase.name;
    }
}

TEST_F(AccountKeychainStoreTest, FailedReadIsNoneAndLogsItemServiceAndStatus) {
    keychain_.put(current, tokenItem, "R1");
    keychain_.state().failingReads.insert({current, tokenItem}, KeychainClient::notAvailable);
    const dantrel::test::LogCapture log(logCategory);
    EXPECT_EQ(store_.refreshToken(), std::nullopt);
    const QStringList lines = logLines(log);
    // Just the first line is fixed, leaving room for others after it; the loop then checks that
    // none of them gives away the token R1.
    EXPECT_EQ(lines.first(), "Keychain read failed for refreshToken (com.dantrel.account): -25291");
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains("R1"));
    }
}

TEST_F(AccountKeychainStoreTest, ClearDeletesFourItemsInOrderAndIsSilentWhenEmpty) {
    const dantrel::test::LogCapture log(logCategory);
    store_.clear();
    // The deletes are issued although nothing is stored, and a missing item is not an error worth
    // a log line.
    EXPECT_EQ(keychain_.state().calls, (QList<Call>{{"delete", current, tokenItem},
                                                    {"delete", legacy, tokenItem},
                                                    {"delete", current, accountItem},
                                                    {"delete", legacy, accountItem}}));
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(AccountKeychainStoreTest, FailedDeleteIsLoggedAndTheOthersStillRun) {
    keychain_.put(legacy, accountItem, "{}");
    // The failure is set on the second of the four deletes, while the stored item belongs to the
    // fourth. The empty keychain at the end shows that clear() went on past the failure; no legacy
    // token was stored that could remain.
    keychain_.state().failingDeletes.insert({legacy, tokenItem}, KeychainClient::notAvailable);
    const dantrel::test::LogCapture log(logCategory);
    store_.clear();
    EXPECT_EQ(logLines(log),
              QStringList{
                  "Keychain delete failed for refreshToken (com.velmora.dantrel.account): -25291"});
    EXPECT_TRUE(keychain_.state().items.isEmpty());
}

// The same store over the test session's Secret Service, with its services
// moved under a prefix of this test's own.
TEST(AccountKeychainStoreKeyringTests, SessionSurvivesInTheKeyringAndClearRemovesIt) {
    // A new id per run keeps these items apart from real ones and from those an earlier run left
    // behind. Id128 writes it as plain hex digits without braces or dashes.
    const QString prefix = QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char('.');
    const KeychainClient live = SecretServiceKeychain::client();
    // The query is taken by value, so the prefix goes on a copy and the store's own query stays as
    // it was.
    const auto moved = [prefix](KeychainClient::Query query) {
        query.service.prepend(prefix);
        return query;
    };
    KeychainClient client;
    // The three functions capture the live client and the prefixing by value, so they don't depend
    // on these locals staying alive.
    client.copyMatching = [live, moved](const KeychainClient::Query& query,
                                        std::optional<QByteArray>& result) {
        return live.copyMatching(moved(query), result);
    };
    client.add = [live, moved](const KeychainClient::Query& query, const QByteArray& secret) {
        return live.add(moved(query), secret);
    };
    client.deleteItem = [live, moved](const KeychainClient::Query& query) {
        return live.deleteItem(moved(query));
    };
    // Only the legacy account is seeded, which makes the cachedAccount() call below go through the
    // copy-forward on a real keyring.
    SecretServiceKeychain::store(prefix + legacy, accountItem,
                                 R"({"user_id":"u1","email":"ada@example.com"})");

    const AccountKeychainStore store(client);
    store.saveRefreshToken(QStringLiteral("R1"));
    // A second store reads the token, so the value must come from the keyring and not from
    // something the first store remembers.
    EXPECT_EQ(AccountKeychainStore(client).refreshToken(), QStringLiteral("R1"));
    EXPECT_EQ(store.cachedAccount(), (Account{.userID = "u1", .email = "ada@example.com"}));
    // The user_id key still comes first, unlike in what saveAccount() writes, so the copy-forward
    // passes the bytes on without encoding the account again.
    EXPECT_EQ(SecretServiceKeychain::read(prefix + current, accountItem),
              QByteArray(R"({"user_id":"u1","email":"ada@example.com"})"));

    store.clear();
    // Reads the keyring directly, past the store, for the four combinations of service and item
    // that clear() covers.
    for (const QString& service : {current, legacy}) {
        for (const QString& item : {tokenItem, accountItem}) {
            EXPECT_EQ(SecretServiceKeychain::read(prefix + service, item), std::nullopt);
        }
    }
}

} // namespace
} // namespace velmora
