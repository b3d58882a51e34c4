/*
 * Supplies the values a browser sign-in sends out and reads the callback that comes back. The
 * verifier and the state both rest on libsodium's random bytes, through fillSecureRandom. A caller
 * derives the challenge from the verifier, builds the start address with it and then adds the
 * state. When the callback arrives, callbackState and parseCallback read it independently:
 * parseCallback ignores the state, so comparing it is left to the caller. Nothing is stored
 * between calls.
 */
#include "AuthFlowSupport.h"

#include "VelmoraCore/Account/Service/DantrelServiceURL.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QCryptographicHash>
#include <QUrlQuery>

#include <sodium.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace velmora::AuthFlowSupport {
namespace {

__extension__ using UInt128 = unsigned __int128;

void fillSecureRandom(void* bytes, std::size_t count) {
    // libsodium must be initialised before its generator is used. Repeated calls are harmless:
    // sodium_init returns 1 once it has already run, and only a negative result is a failure.
    if (sodium_init() < 0) {
        throw PlatformError(QStringLiteral("libsodium"), -1,
                            QStringLiteral("The secure random generator failed."));
    }
    randombytes_buf(bytes, count);
}

std::uint64_t secureRandomWord() {
    std::uint64_t word = 0;
    fillSecureRandom(&word, sizeof word);
    return word;
}

// A uniform index below bound: the high word of a 64-by-64-bit product,
// drawing again when the low word falls in the biased remainder.
int uniformIndex(std::uint64_t bound) {
    // Unsigned wrap-around makes this 2^64 mod bound, the number of low words to reject so that
    // each index is equally likely. For the 66 verifier characters it is 16. bound must not be 0.
    const std::uint64_t threshold = (0 - bound) % bound;
    for (;;) {
        // The word is below 2^64, so the product's high half is always below bound. With bound 66,
        // the word 2^63 + 1 gives a high half of 33 and a low half of 66, which passes the
        // threshold and yields index 33, the letter "h".
        const UInt128 product = static_cast<UInt128>(secureRandomWord()) * bound;
        if (static_cast<std::uint64_t>(product) >= threshold) {
            return static_cast<int>(product >> 64);
        }
    }
}

} // namespace

QString generateCodeVerifier(int length) {
    // Out-of-range lengths are adjusted, not refused: 10 gives 43 characters and 200 gives 128.
    const int clamped = std::clamp(length, minimumCodeVerifierLength, maximumCodeVerifierLength);
    QString verifier;
    verifier.reserve(clamped);
    for (int position = 0; position < clamped; ++position) {
        verifier.append(QLatin1Char(codeVerifierCharacters[uniformIndex(
            static_cast<std::uint64_t>(codeVerifierCharacterCount))]));
    }
    return verifier;
}

QString codeChallenge(const QString& verifier) {
    const QByteArray digest =
        QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QUrl authorizationStartURL(const QUrl& base, const QString& codeChallenge,
                           const QString& deviceID) {
    QUrl url = DantrelServiceURL::appending(base, QStringLiteral("v1/auth/native/start"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("code_challenge"), codeChallenge);
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    query.addQueryItem(QStringLiteral("device_id"), deviceID);
    // setQuery replaces the whole query, so items that base may have carried do not reach the
    // result.
    url.setQuery(query);
    return url;
}

QString randomBase64URL(int byteCount) {
    // The buffer starts with indeterminate contents and must be filled before it is encoded.
    QByteArray bytes(byteCount, Qt::Uninitialized);
    fillSecureRandom(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString generateState() {
    return randomBase64URL(32);
}

QUrl appendingState(const QUrl& startURL, const QString& state) {
    QUrl url = startURL;
    QUrlQuery query(url);
    // addQueryItem appends without replacing, so an address that already has a state would end up
    // with two.
    query.addQueryItem(QStringLiteral("state"), state);
    url.setQuery(query);
    return url;
}

std::optional<QString> callbackState(const QUrl& url) {
    const QUrlQuery query(url);
    // An item that is present but empty, as in "?state=", gives an empty string, not none.
    if (!query.hasQueryItem(QStringLiteral("state"))) {
        return std::nullopt;
    }
    return query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
}

std::variant<QString, AuthCallbackError> parseCallback(const QUrl& url,
                                                       const QString& expectedScheme) {
    // The empty check keeps an address without a scheme from matching an empty expectedScheme.
    // QUrl lower-cases schemes, so expectedScheme must be lower-case to match.
    if (url.scheme().isEmpty() || url.scheme() != expectedScheme) {
        return AuthCallbackError::wrongScheme();
    }
    if (url.host().isEmpty() || url.host() != callbackHost || url.path() != callbackPath) {
        return AuthCallbackError::wrongHost();
    }
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    if (items.isEmpty()) {
        return AuthCallbackError::missingCode();
    }
    const auto named = [&items](const QString& name) {
        // The first item of a name wins when it occurs more than once.
        return std::find_if(items.begin(), items.end(),
                            [&name](const auto& item) { return item.first == name; });
    };
    const auto error = named(QStringLiteral("error"));
    // An empty error item does not count: "?error=&code=abc" still yields "abc".
    if (error != items.end() && !error->second.isEmpty()) {
        return AuthCallbackError::serverError(error->second);
    }
    const auto code = named(QStringLiteral("code"));
    if (code == items.end() || code->second.isEmpty()) {
        return AuthCallbackError::missingCode();
    }
    return code->second;
}

} // namespace velmora::AuthFlowSupport
