#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// Ed25519 checks of downloaded archives (libsodium).
class UpdateSignature {
public:
    UpdateSignature() = delete;

    // The 32-byte public key of a base64 text; none for anything else.
    static std::optional<QByteArray> decodePublicKey(const QString& base64);

    // True when `signature` (64 bytes) signs exactly the bytes of the file at
    // `path` under `publicKey` (32 bytes). False for a file that cannot be
    // read.
    static bool verifyFile(const QString& path, const QByteArray& signature,
                           const QByteArray& publicKey);
    static bool verify(const QByteArray& message, const QByteArray& signature,
                       const QByteArray& publicKey);
};

} // namespace velmora
