/*
 * Builds a keychain client whose three operations run against the desktop's Secret Service. Each
 * one turns the outcome into a status code, so a PlatformError never reaches the caller.
 */
#include "KeychainClient.h"

#include "VelmoraCore/Platform/Desktop/SecretServiceKeychain.h"
#include "VelmoraCore/Support/PlatformError.h"

namespace velmora {

KeychainClient KeychainClient::live() {
    KeychainClient client;
    client.copyMatching = [](const Query& query, std::optional<QByteArray>& result) -> Status {
        try {
            // When the read throws, this assignment doesn't happen and the caller's result keeps
            // its earlier value.
            result = SecretServiceKeychain::read(query.service, query.account);
        } catch (const PlatformError&) {
            return notAvailable;
        }
        return result ? success : itemNotFound;
    };
    client.add = [](const Query& query, const QByteArray& secret) -> Status {
        // The Secret Service hands secrets over as NUL-terminated text.
        if (secret.contains('\0')) {
            // Refused before the service is contacted: a secret of five bytes with a NUL in third
            // place would come back as two.
            return parameterError;
        }
        try {
            SecretServiceKeychain::store(query.service, query.account, secret);
        } catch (const PlatformError&) {
            return notAvailable;
        }
        return success;
    };
    client.deleteItem = [](const Query& query) -> Status {
        try {
            return SecretServiceKeychain::remove(query.service, query.account) ? success
                                                                               : itemNotFound;
        } catch (const PlatformError&) {
            return notAvailable;
        }
    };
    return client;
}

} // namespace velmora
