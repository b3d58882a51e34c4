#pragma once

#include "VelmoraCore/Account/Account.h"
#include "VelmoraCore/Contracts/Keychain/KeychainClient.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// The two parts of a session that outlive the process, the refresh token and
// the last known account, as keychain items under "com.dantrel.account".
// Items left under the product's older service name are read once and copied
// forward; a write or clear() leaves no legacy copy behind. Reads turn every
// failure into none, so a keychain that cannot be reached looks like a
// signed-out install. Failures are logged with item, service and status,
// never with the stored values. Keeps no state of its own.
class AccountKeychainStore {
public:
    enum class Item { refreshToken, account };

    static inline const QString currentService = QStringLiteral("com.dantrel.account");
    static inline const QString legacyService = QStringLiteral("com.velmora.dantrel.account");

    explicit AccountKeychainStore(KeychainClient keychainClient);

    // "refreshToken" or "account".
    static QString accountString(Item item);

    // None when missing, unreadable, not UTF-8 or empty.
    std::optional<QString> refreshToken() const;
    // None when missing, unreadable or not an account's JSON.
    std::optional<Account> cachedAccount() const;

    void saveRefreshToken(const QString& token) const;
    void saveAccount(const Account& account) const;
    // Deletes the refresh token then the account, each under the current
    // and then the legacy service.
    void clear() const;

    // Whether the keyring answers; none when it always does.
    const std::shared_ptr<const KeychainAnswers>& keychainAnswers() const {
        return keychainClient_.answers;
    }

private:
    std::optional<QByteArray> readData(Item item) const;
    std::optional<QByteArray> readData(Item item, const QString& service) const;
    bool writeData(const QByteArray& data, Item item) const;
    void deleteItem(Item item, const QString& service) const;

    KeychainClient keychainClient_;
};

} // namespace velmora
