#pragma once

#include "VelmoraCore/Contracts/Keychain/KeychainClient.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// Secrets kept by the desktop's Secret Service (gnome-keyring, KWallet, ...)
// through libsecret's synchronous calls, which may be made from any thread.
// An item is found by its service name and, where one is given, its account.
// Failures of the service throw PlatformError (domain "SecretService").
class SecretServiceKeychain {
public:
    // Stores or replaces the secret of (service, account).
    static void store(const QString& service, const QString& account, const QByteArray& secret);
    // The stored secret, or nothing when no item matches.
    static std::optional<QByteArray> read(const QString& service, const QString& account);
    // Removes the item; false when there was none.
    static bool remove(const QString& service, const QString& account);

    // The three operations above as the program's keychain client: a failure
    // of the service reads notAvailable, and a secret holding a NUL byte
    // parameterError.
    static KeychainClient client();
};

} // namespace velmora
