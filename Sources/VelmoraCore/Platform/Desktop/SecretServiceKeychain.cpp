/*
 * Stores, looks up and clears secrets through libsecret, each addressed by a service and an
 * account under one shared schema. The three static operations block until the service answers and
 * turn a GError into a PlatformError. client() wraps them in lambdas that catch this exception and
 * return status codes instead, so its callers see no PlatformError. No state is kept between
 * calls.
 */
#include "SecretServiceKeychain.h"

#include "VelmoraCore/Support/PlatformError.h"

#include <libsecret/secret.h>

#include <memory>

namespace velmora {
namespace {

const QString errorDomain = QStringLiteral("SecretService");

// The schema is static because its address is handed to libsecret on each call. With
// SECRET_SCHEMA_NONE the schema's name is matched as well as the attributes, so changing the name
// would make items already stored impossible to find.
const SecretSchema* keychainSchema() {
    static const SecretSchema schema = {"com.dantrel.Keychain",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPointer = std::unique_ptr<GError, ErrorDeleter>;

struct SecretTextDeleter {
    // secret_password_free wipes the text before releasing it; a plain g_free would leave the
    // secret in memory.
    void operator()(gchar* text) const { secret_password_free(text); }
};
using SecretText = std::unique_ptr<gchar, SecretTextDeleter>;

// Takes ownership of the error: the unique_ptr frees it while the exception leaves, after the code
// and message have been read.
[[noreturn]] void throwError(GError* raw) {
    const ErrorPointer error(raw);
    throw PlatformError(errorDomain, error->code, QString::fromUtf8(error->message));
}

} // namespace

void SecretServiceKeychain::store(const QString& service, const QString& account,
                                  const QByteArray& secret) {
    // The UTF-8 arrays are named variables because libsecret gets bare pointers into them, which
    // must stay valid until the call returns.
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    const QByteArray label = QStringLiteral("Dantrel: %1").arg(service).toUtf8();
    // libsecret reads up to the first NUL, and a QByteArray wrapping raw data may not end in one,
    // so it is added here.
    const QByteArray text = secret + '\0';
    GError* error = nullptr;
    secret_password_store_sync(
        keychainSchema(), SECRET_COLLECTION_DEFAULT, label.constData(), text.constData(), nullptr,
        &error, "service", serviceUtf8.constData(), "account", accountUtf8.constData(), nullptr);
    if (error != nullptr) {
        throwError(error);
    }
}

std::optional<QByteArray> SecretServiceKeychain::read(const QString& service,
                                                      const QString& account) {
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    GError* error = nullptr;
    const SecretText text(secret_password_lookup_sync(keychainSchema(), nullptr, &error, "service",
                                                      serviceUtf8.constData(), "account",
                                                      accountUtf8.constData(), nullptr));
    // The error is checked before the text, since null text alone means only that no item matched.
    if (error != nullptr) {
        throwError(error);
    }
    if (!text) {
        return std::nullopt;
    }
    // Copies the text up to its NUL before SecretText wipes and frees the original.
    return QByteArray(text.get());
}

bool SecretServiceKeychain::remove(const QString& service, const QString& account) {
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(
        keychainSchema(), nullptr, &error, "service", serviceUtf8.constData(), "account",
        accountUtf8.constData(), nullptr);
    if (error != nullptr) {
        throwError(error);
    }
    // FALSE without an error means that nothing matched; failures have already been thrown above.
    return removed != FALSE;
}

KeychainClient SecretServiceKeychain::client() {
    using Status = KeychainClient::Status;
    using Query = KeychainClient::Query;
    KeychainClient client;
    client.copyMatching = [](const Query& query, std::optional<QByteArray>& result) -> Status {
        try {
            // When read throws, the assignment does not happen and result keeps its earlier value;
            // when no item matches, it is emptied.
            result = read(query.service, query.account);
        } catch (const PlatformError&) {
            return KeychainClient::notAvailable;
        }
        return result ? KeychainClient::success : KeychainClient::itemNotFound;
    };
    client.add = [](const Query& query, const QByteArray& secret) -> Status {
        // The Secret Service hands secrets over as NUL-terminated text.
        if (secret.contains('\0')) {
            // A secret such as "ab\0cd" would be stored as "ab", so it is refused before the
            // service is called.
            return KeychainClient::parameterError;
        }
        try {
            store(query.service, query.account, secret);
        } catch (const PlatformError&) {
            return KeychainClient::notAvailable;
        }
        return KeychainClient::success;
    };
    client.deleteItem = [](const Query& query) -> Status {
        try {
            return remove(query.service, query.account) ? KeychainClient::success
                                                        : KeychainClient::itemNotFound;
        } catch (const PlatformError&) {
            return KeychainClient::notAvailable;
        }
    };
    return client;
}

} // namespace velmora
