#pragma once

#include <QString>

// The one-time nonce of Sign in with Apple: the raw value goes to the
// maker's service, only its hash into the Apple request.
namespace velmora::AppleSignInNonce {

// 32 bytes of the system's secure random source as unpadded base64url (43
// characters). Throws AppleNonceGenerationError when the source cannot be
// used.
QString generate();

// The SHA-256 digest of the text's UTF-8 bytes as 64 lower-case hexadecimal
// digits.
QString hash(const QString& text);

} // namespace velmora::AppleSignInNonce
