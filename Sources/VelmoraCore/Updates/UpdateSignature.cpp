/*
 * Checks Ed25519 signatures over a file or a byte array with libsodium. verifyFile() and verify()
 * both end in verifyBytes(), and a file that cannot be opened or a key of the wrong size gives the
 * same false as a bad signature. The key must already be raw bytes, as decodePublicKey() returns
 * them.
 */
#include "UpdateSignature.h"

#include <QFile>

#include <sodium.h>

namespace velmora {

namespace {

bool verifyBytes(const unsigned char* message, qint64 size, const QByteArray& signature,
                 const QByteArray& publicKey) {
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure. The sizes are tested because libsodium takes bare pointers and reads a fixed
    // 64 and 32 bytes.
    if (sodium_init() < 0 || signature.size() != static_cast<qsizetype>(crypto_sign_BYTES) ||
        publicKey.size() != static_cast<qsizetype>(crypto_sign_PUBLICKEYBYTES)) {
        return false;
    }
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(signature.constData()), message,
               static_cast<unsigned long long>(size),
               reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

} // namespace

std::optional<QByteArray> UpdateSignature::decodePublicKey(const QString& base64) {
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        base64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != static_cast<qsizetype>(crypto_sign_PUBLICKEYBYTES)) {
        return std::nullopt;
    }
    return decoded.decoded;
}

bool UpdateSignature::verifyFile(const QString& path, const QByteArray& signature,
                                 const QByteArray& publicKey) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const qint64 size = file.size();
    // A range of zero bytes cannot be mapped, so an empty file is checked as an empty message.
    if (size == 0) {
        return verifyBytes(nullptr, 0, signature, publicKey);
    }
    // Mapped rather than read: an archive can be large.
    const uchar* bytes = file.map(0, size);
    if (bytes == nullptr) {
        return false;
    }
    // The result is taken before unmap(), after which bytes no longer points at readable memory.
    const bool verified = verifyBytes(bytes, size, signature, publicKey);
    file.unmap(const_cast<uchar*>(bytes));
    return verified;
}

bool UpdateSignature::verify(const QByteArray& message, const QByteArray& signature,
                             const QByteArray& publicKey) {
    return verifyBytes(reinterpret_cast<const unsigned char*>(message.constData()), message.size(),
                       signature, publicKey);
}

} // namespace velmora
