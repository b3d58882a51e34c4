/*
 * Reads and writes the two session items through a KeychainClient. The public reads go through
 * readData(item), which tries the current service, falls back to the legacy one and moves what it
 * finds there forward; they then check the bytes before handing out a value. Saves and that move
 * share writeData(), which deletes under both services before it adds. Keychain errors end in the
 * log here, and the public methods report none of them to their callers.
 */
#include "AccountKeychainStore.h"

#include "VelmoraCore/Support/JsonReadError.h"

#include <QLoggingCategory>
#include <QStringDecoder>

#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(keychainStoreLog, "com.dantrel.AccountKeychainStore")

// The bytes as UTF-8 text; none when they are not valid UTF-8.
std::optional<QString> utf8Text(const QByteArray& bytes) {
    // Stateless treats the input as complete, so a character cut off at the end counts as an error
    // instead of waiting for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy object, and the conversion runs when it is assigned to the QString.
    // hasError() therefore has to be asked after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

} // namespace

AccountKeychainStore::AccountKeychainStore(KeychainClient keychainClient)
    : keychainClient_(std::move(keychainClient)) {}

// These strings are part of the key each item is stored under; with a changed string, items
// already saved would no longer be found.
QString AccountKeychainStore::accountString(Item item) {
    switch (item) {
    case Item::refreshToken:
        return QStringLiteral("refreshToken");
    case Item::account:
        return QStringLiteral("account");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<QString> AccountKeychainStore::refreshToken() const {
    const std::optional<QByteArray> data = readData(Item::refreshToken);
    if (!data) {
        return std::nullopt;
    }
    std::optional<QString> token = utf8Text(*data);
    // An empty token counts as none, so callers need not test for it before they use the token.
    if (!token || token->isEmpty()) {
        return std::nullopt;
    }
    return token;
}

std::optional<Account> AccountKeychainStore::cachedAccount() const {
    const std::optional<QByteArray> data = readData(Item::account);
    if (!data) {
        return std::nullopt;
    }
    // A cached account that cannot be decoded is treated like a missing one; the stored bytes stay
    // as they are.
    try {
        return Account::decode(*data);
    } catch (const JsonReadError&) {
        return std::nullopt;
    }
}

void AccountKeychainStore::saveRefreshToken(const QString& token) const {
    writeData(token.toUtf8(), Item::refreshToken);
}

void AccountKeychainStore::saveAccount(const Account& account) const {
    writeData(account.encode(), Item::account);
}

void AccountKeychainStore::clear() const {
    // deleteItem() returns nothing and logs its own failures, so one failed delete does not stop
    // the others.
    deleteItem(Item::refreshToken, currentService);
    deleteItem(Item::refreshToken, legacyService);
    deleteItem(Item::account, currentService);
    deleteItem(Item::account, legacyService);
}

std::optional<QByteArray> AccountKeychainStore::readData(Item item) const {
    // A value under the current service wins, and the legacy service is then not asked.
    if (std::optional<QByteArray> current = readData(item, currentService)) {
        return current;
    }
    std::optional<QByteArray> legacy = readData(item, legacyService);
    if (!legacy) {
        return std::nullopt;
    }
    // The value moves through writeData(), which also deletes the legacy item, so after a success
    // the next read finds it under the current service. If the write fails, this call still
    // returns the bytes already read.
    if (!writeData(*legacy, item)) {
        qCCritical(keychainStoreLog,
                   "Keychain copy-forward failed for %s; continuing with legacy value",
                   qUtf8Printable(accountString(item)));
    }
    return legacy;
}

std::optional<QByteArray> AccountKeychainStore::readData(Item item, const QString& service) const {
    std::optional<QByteArray> result;
    const KeychainClient::Status status =
        keychainClient_.copyMatching({.service = service, .account = accountString(item)}, result);
    // A missing item is an ordinary answer, as on a signed-out install, and is not logged.
    if (status == KeychainClient::itemNotFound) {
        return std::nullopt;
    }
    // Success without any data falls through and is logged as a failed read.
    if (status == KeychainClient::success && result) {
        return result;
    }
    qCCritical(keychainStoreLog, "Keychain read failed for %s (%s): %d",
               qUtf8Printable(accountString(item)), qUtf8Printable(service),
               static_cast<int>(status));
    return std::nullopt;
}

bool AccountKeychainStore::writeData(const QByteArray& data, Item item) const {
    // Both deletes come before the add, so once they succeed no older copy is left beside the new
    // value.
    deleteItem(item, currentService);
    deleteItem(item, legacyService);
    const KeychainClient::Status status =
        keychainClient_.add({.service = currentService, .account = accountString(item)}, data);
    if (status == KeychainClient::success) {
        return true;
    }
    qCCritical(keychainStoreLog, "Keychain write failed for %s: %d",
               qUtf8Printable(accountString(item)), static_cast<int>(status));
    return false;
}

void AccountKeychainStore::deleteItem(Item item, const QString& service) const {
    const KeychainClient::Status status =
        keychainClient_.deleteItem({.service = service, .account = accountString(item)});
    // An item that was not there counts as deleted; this is expected, since callers delete under
    // both services whether or not a copy exists.
    if (status != KeychainClient::success && status != KeychainClient::itemNotFound) {
        qCCritical(keychainStoreLog, "Keychain delete failed for %s (%s): %d",
                   qUtf8Printable(accountString(item)), qUtf8Printable(service),
                   static_cast<int>(status));
    }
}

} // namespace velmora
