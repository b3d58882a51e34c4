/*
 * Makes the raw nonce and, as a separate step, its hash. The caller must keep the raw text,
 * because the digest cannot be turned back into it.
 */
#include "AppleSignInNonce.h"

#include "VelmoraCore/Account/AppleNonceGenerationError.h"
#include "VelmoraCore/Account/AuthFlowSupport.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QCryptographicHash>

namespace velmora::AppleSignInNonce {

QString generate() {
    try {
        return AuthFlowSupport::randomBase64URL(32);
    } catch (const PlatformError& error) {
        // Only the code survives here; the PlatformError's other details are dropped.
        throw AppleNonceGenerationError::securityStatus(error.code());
    }
}

QString hash(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace velmora::AppleSignInNonce
