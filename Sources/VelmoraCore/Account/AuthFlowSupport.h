#pragma once

#include "VelmoraCore/Account/AuthCallbackError.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

// The stateless pieces of the browser sign-in (OAuth 2.0 authorization code
// with PKCE, method S256): the code verifier and its challenge, the start
// address and the parser of the callback address
// "dantrel://auth/callback?code=…".
namespace velmora::AuthFlowSupport {

// The unreserved characters a code verifier is made of, in this order.
inline constexpr char codeVerifierCharacters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
inline constexpr int codeVerifierCharacterCount = sizeof(codeVerifierCharacters) - 1;
inline constexpr int minimumCodeVerifierLength = 43;
inline constexpr int maximumCodeVerifierLength = 128;

inline const QString callbackHost = QStringLiteral("auth");
inline const QString callbackPath = QStringLiteral("/callback");

// length clamped into 43...128 characters, each drawn uniformly from the
// verifier characters with the system's secure random generator.
QString generateCodeVerifier(int length);

// The unpadded base64url SHA-256 digest of the verifier's UTF-8 bytes (43
// characters).
QString codeChallenge(const QString& verifier);

// base + "v1/auth/native/start" with exactly the query items
// "code_challenge", "code_challenge_method" = "S256" and "device_id".
QUrl authorizationStartURL(const QUrl& base, const QString& codeChallenge, const QString& deviceID);

// A fresh `state` for one sign-in attempt: 32 bytes of the system's secure
// random source, unpadded base64url (43 characters). The service echoes it
// in the callback, which lets the attempt recognise the callback it caused.
QString generateState();

// `byteCount` secure random bytes as unpadded base64url.
QString randomBase64URL(int byteCount);

// The start address with the attempt's "state" added after its other items.
QUrl appendingState(const QUrl& startURL, const QString& state);

// The "state" item of a callback address; none when it has none.
std::optional<QString> callbackState(const QUrl& url);

// The authorization code a callback carries, or why it is refused. A
// non-empty "error" item wins over a code.
std::variant<QString, AuthCallbackError> parseCallback(const QUrl& url,
                                                       const QString& expectedScheme);

} // namespace velmora::AuthFlowSupport
