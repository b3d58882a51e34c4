// The browser sign-in with Google: the attempt, its callback and the code
// exchange.
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/Account/AccountManagerLog.h"
#include "VelmoraCore/Account/AuthFlowSupport.h"
#include "VelmoraCore/AppProfile/DantrelEnvironment.h"
#include "VelmoraCore/Support/ExceptionDescription.h"
#include "VelmoraCore/Support/Time/ClockSleep.h"

#include <stop_token>
#include <utility>

namespace velmora {
namespace {

// Thrown inside an attempt the user cancelled; never leaves this file.
struct GoogleSignInCancelled {};

} // namespace

// One browser sign-in: its PKCE verifier, its state, and what ended the wait
// for the browser: the callback, a failed launch or the user.
struct AccountManager::GoogleAttempt {
    QString verifier;
    QString state;
    std::optional<QUrl> callback;
    bool browserFailed = false;
    bool cancelled = false;
    std::stop_source wake;

    bool hasEnded() const { return callback || browserFailed || cancelled; }
};

QCoro::Task<std::optional<AccountManagerError>> AccountManager::signInWithGoogle() {
    if (session_.state() != AccountSession::State::signedOut) {
        co_return std::nullopt;
    }
    setSession(AccountSession::signingIn());
    const auto attempt = std::make_shared<GoogleAttempt>();
    googleAttempt_ = attempt;

    std::optional<QString> failure;
    std::optional<AccountManagerError> shown;
    bool cancelled = false;
    std::optional<TokenResponse> reply;
    try {
        QCoro::Task<TokenResponse> authorizing = authorizeInBrowser(attempt);
        reply = co_await std::move(authorizing);
    } catch (const GoogleSignInCancelled&) {
        cancelled = true;
    } catch (const AccountManagerError& error) {
        failure = error.description();
        if (error.errorCase() == AccountManagerError::Case::browserUnavailable ||
            error.errorCase() == AccountManagerError::Case::signInTimedOut) {
            shown = error;
        }
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    if (googleAttempt_ == attempt) {
        googleAttempt_.reset();
    }
    if (reply) {
        QCoro::Task<std::optional<QString>> completing = completeOrDiscard(*reply);
        failure = co_await std::move(completing);
    }
    if (cancelled) {
        qCDebug(accountManagerLog, "Google sign-in cancelled by user");
        setSession(AccountSession::signedOut());
    } else if (failure) {
        qCCritical(accountManagerLog, "Google sign-in failed: %s", qUtf8Printable(*failure));
        setSession(AccountSession::signedOut());
    }
    co_return shown;
}

void AccountManager::cancelGoogleSignIn() {
    if (isWaitingForBrowser()) {
        googleAttempt_->cancelled = true;
        googleAttempt_->wake.request_stop();
    }
}

bool AccountManager::isWaitingForBrowser() const {
    return googleAttempt_ && !googleAttempt_->hasEnded();
}

QCoro::Task<TokenResponse>
AccountManager::authorizeInBrowser(std::shared_ptr<GoogleAttempt> attempt) {
    attempt->verifier = AuthFlowSupport::generateCodeVerifier(googleCodeVerifierLength);
    attempt->state = AuthFlowSupport::generateState();
    const QUrl start = AuthFlowSupport::appendingState(
        AuthFlowSupport::authorizationStartURL(apiBaseURL_,
                                               AuthFlowSupport::codeChallenge(attempt->verifier),
                                               preferences_.dantrelDeviceID()),
        attempt->state);
    const std::weak_ptr<GoogleAttempt> launched = attempt;
    const bool opened = signIn_.openBrowser(start, [launched] {
        const std::shared_ptr<GoogleAttempt> waiting = launched.lock();
        if (waiting && !waiting->hasEnded()) {
            waiting->browserFailed = true;
            waiting->wake.request_stop();
        }
    });
    if (!opened) {
        throw AccountManagerError(AccountManagerError::Case::browserUnavailable);
    }
    QCoro::Task<bool> waiting = sleepFor(clock_, googleCallbackTimeout, attempt->wake.get_token());
    const bool timedOut = co_await std::move(waiting);
    if (attempt->cancelled) {
        throw GoogleSignInCancelled{};
    }
    if (attempt->browserFailed) {
        throw AccountManagerError(AccountManagerError::Case::browserUnavailable);
    }
    if (timedOut || !attempt->callback) {
        throw AccountManagerError(AccountManagerError::Case::signInTimedOut);
    }
    const std::variant<QString, AuthCallbackError> parsed =
        AuthFlowSupport::parseCallback(*attempt->callback, DantrelEnvironment::oauthCallbackScheme);
    if (const auto* rejected = std::get_if<AuthCallbackError>(&parsed)) {
        throw *rejected;
    }
    QCoro::Task<TokenResponse> exchanging =
        exchangeCodeForToken(std::get<QString>(parsed), attempt->verifier);
    co_return co_await std::move(exchanging);
}

QCoro::Task<> AccountManager::handleAuthCallback(QUrl url) {
    const std::shared_ptr<GoogleAttempt> attempt = googleAttempt_;
    if (!attempt || attempt->hasEnded()) {
        // The query may carry a code: only the address itself is written.
        qCCritical(accountManagerLog, "Auth callback arrived with no in-flight sign-in: %s",
                   qUtf8Printable(url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment)
                                      .toString(QUrl::FullyEncoded)));
        throw AccountManagerError(AccountManagerError::Case::authCallbackRejected);
    }
    // Any page or program can open a callback address: only the one that
    // echoes this attempt's state is taken.
    if (AuthFlowSupport::callbackState(url) != attempt->state) {
        qCCritical(accountManagerLog, "Auth callback state does not match the sign-in in progress");
        throw AccountManagerError(AccountManagerError::Case::authCallbackRejected);
    }
    attempt->callback = std::move(url);
    attempt->wake.request_stop();
    co_return;
}

QCoro::Task<TokenResponse> AccountManager::exchangeCodeForToken(QString code,
                                                                QString verifier) const {
    QCoro::Task<TokenResponse> requesting =
        requestTokens(QStringLiteral("v1/auth/token"),
                      QJsonObject{{QStringLiteral("code"), code},
                                  {QStringLiteral("code_verifier"), verifier},
                                  {QStringLiteral("device_id"), preferences_.dantrelDeviceID()}},
                      AccountManagerError::Case::tokenExchangeFailed);
    co_return co_await std::move(requesting);
}

QCoro::Task<std::optional<QString>> AccountManager::completeOrDiscard(TokenResponse reply) {
    std::optional<QString> failure;
    try {
        QCoro::Task<> completing = completeSignIn(std::move(reply));
        co_await std::move(completing);
    } catch (...) {
        failure = describeException(std::current_exception());
        // The user is shown signed out: nothing of this sign-in may stay.
        keychainStore_.clear();
        forgetTokens();
    }
    co_return failure;
}

} // namespace velmora
