// Sign in with Apple: the nonce, the Apple ID authorization and the
// identity-token exchange.
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/Account/AccountManagerLog.h"
#include "VelmoraCore/Account/AppleAuthorizationError.h"
#include "VelmoraCore/Account/AppleNonceGenerationError.h"
#include "VelmoraCore/Account/AppleSignInNonce.h"
#include "VelmoraCore/Account/Service/DantrelAPIClient.h"
#include "VelmoraCore/Support/ExceptionDescription.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QStringDecoder>

#include <utility>

namespace velmora {
namespace {

// The token's bytes as UTF-8 text; none when missing, not UTF-8 or empty.
std::optional<QString> identityTokenText(const std::optional<QByteArray>& token) {
    if (!token || token->isEmpty()) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(*token);
    if (decoder.hasError() || text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

QCoro::Task<std::optional<QString>> noToken() {
    co_return std::nullopt;
}

} // namespace

QCoro::Task<> AccountManager::signInWithApple() {
    if (session_.state() != AccountSession::State::signedOut) {
        co_return;
    }
    setSession(AccountSession::signingIn());

    QString rawNonce;
    try {
        rawNonce = signIn_.appleNonceGenerator();
        if (rawNonce.isEmpty()) {
            throw AppleNonceGenerationError::emptyNonce();
        }
    } catch (...) {
        setSession(AccountSession::signedOut());
        qCCritical(accountManagerLog, "Apple nonce generation failed: %s",
                   qUtf8Printable(describeException(std::current_exception())));
        throw AccountManagerError(AccountManagerError::Case::appleNonceGenerationFailed);
    }

    const AppleAuthorizationRequest request{
        .requestedScopes = {AppleAuthorizationScope::email, AppleAuthorizationScope::fullName},
        .nonce = AppleSignInNonce::hash(rawNonce),
    };
    std::optional<AppleAuthorizationCredential> credential;
    std::exception_ptr failure;
    try {
        QCoro::Task<AppleAuthorizationCredential> authorizing =
            signIn_.appleAuthorizationController->authorize(request);
        credential = co_await std::move(authorizing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setSession(AccountSession::signedOut());
        if (isAppleCancellation(failure)) {
            qCDebug(accountManagerLog, "Apple sign-in cancelled by user");
            co_return;
        }
        qCCritical(accountManagerLog, "Apple authorization failed: %s",
                   qUtf8Printable(describeException(failure)));
        throw AccountManagerError(AccountManagerError::Case::appleAuthorizationFailed);
    }

    const std::optional<QString> identityToken = identityTokenText(credential->identityToken);
    if (!identityToken) {
        setSession(AccountSession::signedOut());
        qCCritical(accountManagerLog, "Apple authorization returned no UTF-8 identity token");
        throw AccountManagerError(AccountManagerError::Case::appleIdentityTokenMissing);
    }

    std::optional<TokenResponse> reply;
    try {
        QCoro::Task<TokenResponse> exchanging = exchangeAppleIdentityToken(
            *identityToken, rawNonce, appleDisplayName(credential->fullName));
        reply = co_await std::move(exchanging);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setSession(AccountSession::signedOut());
        qCCritical(accountManagerLog, "Apple token exchange failed: %s",
                   qUtf8Printable(describeException(failure)));
        throw AccountManagerError(AccountManagerError::Case::tokenExchangeFailed);
    }

    QCoro::Task<std::optional<QString>> completing = completeOrDiscard(*reply);
    const std::optional<QString> completionFailure = co_await std::move(completing);
    if (completionFailure) {
        setSession(AccountSession::signedOut());
        qCCritical(accountManagerLog, "Apple account completion failed: %s",
                   qUtf8Printable(*completionFailure));
        throw AccountManagerError(AccountManagerError::Case::accountFetchFailed);
    }
}

QCoro::Task<TokenResponse>
AccountManager::exchangeAppleIdentityToken(QString identityToken, QString rawNonce,
                                           std::optional<QString> name) const {
    // No bearer: the identity token is the proof.
    const DantrelAPIClient client(apiBaseURL_, &noToken, transport_);
    QJsonObject body{{QStringLiteral("identity_token"), identityToken},
                     {QStringLiteral("nonce"), rawNonce},
                     {QStringLiteral("device_id"), preferences_.dantrelDeviceID()}};
    if (name) {
        body.insert(QStringLiteral("name"), *name);
    }
    QCoro::Task<TokenResponse> posting =
        client.post<TokenResponse>(QStringLiteral("v1/auth/apple/native"), std::move(body));
    co_return co_await std::move(posting);
}

bool AccountManager::isAppleCancellation(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const PlatformError& error) {
        return error.domain() == AppleAuthorizationError::domain &&
               error.code() == AppleAuthorizationError::canceled;
    } catch (...) {
        return false;
    }
}

std::optional<QString>
AccountManager::appleDisplayName(const std::optional<PersonNameComponents>& fullName) {
    if (!fullName) {
        return std::nullopt;
    }
    const QString formatted = fullName->formatted().trimmed();
    return formatted.isEmpty() ? std::nullopt : std::optional(formatted);
}

} // namespace velmora
