#pragma once

#include "VelmoraCore/Account/AccountKeychainStore.h"
#include "VelmoraCore/Account/AccountManagerError.h"
#include "VelmoraCore/Account/AccountSession.h"
#include "VelmoraCore/Account/AppleAuthorizationControllerProtocol.h"
#include "VelmoraCore/Account/TokenResponse.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class ProviderHTTPTransport;

// The one account service: publishes the session state, restores the session
// at launch, signs out, and hands the hosted transcription engine
// short-lived access tokens. Only the refresh token and the last known
// account outlive a restart (AccountKeychainStore); the access token and its
// expiry live in memory.
//
// All callers share one refresh in flight: the launch restore and any number
// of token requests spend the stored refresh token once. A sign-out voids
// refreshes still in flight, so a late reply cannot revive the session.
//
// Signing in with Google opens the maker's start address in the user's
// browser and waits for the dantrel://auth/callback address that the URL
// dispatch hands to handleAuthCallback. Each attempt has its own PKCE
// verifier and a random `state`; only a callback that echoes that state is
// taken, once, and the attempt's verifier goes with its code. Main thread
// only.
class AccountManager final : public QObject {
    Q_OBJECT

public:
    // A token is reused while its expiry lies more than this far ahead.
    static constexpr std::chrono::seconds refreshMargin{30};
    static constexpr std::chrono::seconds requestTimeout{60};
    // How long a browser sign-in waits for its callback.
    static constexpr std::chrono::minutes googleCallbackTimeout{5};
    static constexpr int googleCodeVerifierLength = 64;

    // What the sign-in flows run on besides the service; an empty field
    // takes the system's own.
    struct SignInEnvironment {
        // Opens the start address in the user's browser; false when no
        // browser could be started. The callback runs (on the main thread)
        // when the launch fails later. The composition root hands in the
        // desktop's; without one no browser can be started.
        std::function<bool(const QUrl&, std::function<void()> launchFailed)> openBrowser;
        // A SystemAppleAuthorizationController when empty.
        std::shared_ptr<AppleAuthorizationControllerProtocol> appleAuthorizationController;
        // Makes the raw nonce of Sign in with Apple; AppleSignInNonce::generate
        // when empty.
        std::function<QString()> appleNonceGenerator;
    };

    // Over the desktop's keyring, the shared preferences and transport, the
    // machine's clock and the service's configured address. Created on first
    // use, from the main thread.
    static AccountManager& shared();

    // transport and clock are not owned and outlive the manager's requests.
    AccountManager(AccountKeychainStore keychainStore, AppPreferences preferences,
                   ProviderHTTPTransport& transport, ContinuousClock& clock, QUrl apiBaseURL,
                   SignInEnvironment signIn = {}, QObject* parent = nullptr);
    ~AccountManager() override;

    const AccountSession& session() const { return session_; }
    // The account of signedIn or refreshing.
    std::optional<Account> currentAccount() const { return session_.account(); }
    const AppPreferences& preferences() const { return preferences_; }
    // The base address of the maker's service this manager talks to.
    const QUrl& apiBaseURL() const { return apiBaseURL_; }

    // A usable access token, or none (signed out, or the refresh failed:
    // logged, never thrown). A token with more than refreshMargin left is
    // reused; otherwise the caller joins the refresh in flight or starts it.
    QCoro::Task<std::optional<QString>> currentAccessToken();

    // Shows the cached account as refreshing and trades the stored refresh
    // token for an access token. Ends signedIn, or signedOut when nothing is
    // stored or the service refuses the refresh token (a status from 400 to
    // 499), which also deletes the stored session. A failure of the network
    // or the service keeps the session: signedIn with the cached account and
    // no access token, so the next token request tries again. Waits first
    // for the keyring's first answer (KeychainAnswers). Never throws.
    QCoro::Task<> restore();

    // Tells the service when an access token is in memory (best effort),
    // then deletes the stored session under both service names and ends
    // signedOut. Runs in every state; never throws.
    QCoro::Task<> signOut();

    // From signedOut only: signingIn, then opens the start address in the
    // browser and waits up to googleCallbackTimeout for the callback, whose
    // code is exchanged with the attempt's verifier. Ends signedIn, or
    // signedOut after any failure (logged "Google sign-in failed: …", never
    // thrown; a half-stored session is deleted) or a cancellation. Returns
    // when the attempt has ended, with the error the user must be told of:
    // browserUnavailable when no browser could be opened, signInTimedOut
    // after the limit; none otherwise (the service's own refusals are only
    // logged).
    QCoro::Task<std::optional<AccountManagerError>> signInWithGoogle();

    // Ends the browser sign-in that waits for its callback, as if the user
    // had closed the page: signedOut, nothing shown. Once the callback has
    // arrived, its exchange runs to its end and this does nothing.
    void cancelGoogleSignIn();
    // A browser sign-in waits for its callback.
    bool isWaitingForBrowser() const;

    // A callback address from the URL dispatch. Handed to the waiting Google
    // attempt when its "state" matches, which then ends the attempt either
    // way. Throws AccountManagerError::authCallbackRejected when no attempt
    // waits (a second callback included) or the state is missing or
    // differs; such an attempt keeps waiting. The code and state are never
    // logged.
    QCoro::Task<> handleAuthCallback(QUrl url);

    // From signedOut only: signingIn, then the Apple ID authorization, the
    // identity-token exchange and the completion. A user's cancellation is a
    // normal return; every failure ends signedOut and throws
    // AccountManagerError (a failed completion also deletes what it stored).
    QCoro::Task<> signInWithApple();

    // The last step of every sign-in: keeps the reply's tokens, fetches the
    // account, caches it and ends signedIn. A failed fetch is thrown; the
    // tokens stay kept.
    QCoro::Task<> completeSignIn(TokenResponse reply);

Q_SIGNALS:
    void sessionChanged();

private:
    struct RefreshFlight;
    struct RefreshOutcome;
    struct GoogleAttempt;

    // POST v1/auth/refresh. Throws AccountManagerError::refreshFailed (with
    // the status) for a reply outside 200-299, and transport and decoding
    // failures as they are.
    QCoro::Task<TokenResponse> refresh(QString refreshToken) const;
    // GET v1/auth/session with the bearer token.
    QCoro::Task<Account> fetchAccount(QString accessToken) const;
    QCoro::Task<> bestEffortLogout(QString accessToken) const;
    // POST of a JSON body to path whose 2xx reply is a TokenResponse; any
    // other status throws failureCase with the status.
    QCoro::Task<TokenResponse> requestTokens(QString path, QJsonObject body,
                                             AccountManagerError::Case failureCase) const;
    // POST v1/auth/token with the code, the verifier and the device.
    QCoro::Task<TokenResponse> exchangeCodeForToken(QString code, QString verifier) const;
    // POST v1/auth/apple/native through the maker's JSON client.
    QCoro::Task<TokenResponse> exchangeAppleIdentityToken(QString identityToken, QString rawNonce,
                                                          std::optional<QString> name) const;
    // Opens the browser and waits for the attempt's callback; the token
    // reply of its code.
    QCoro::Task<TokenResponse> authorizeInBrowser(std::shared_ptr<GoogleAttempt> attempt);
    // completeSignIn; when it fails, what it stored is deleted and the
    // failure's description returned.
    QCoro::Task<std::optional<QString>> completeOrDiscard(TokenResponse reply);
    static bool isAppleCancellation(const std::exception_ptr& failure);
    static std::optional<QString>
    appleDisplayName(const std::optional<PersonNameComponents>& fullName);

    // Joins the refresh in flight, starting it when there is none.
    QCoro::Task<RefreshOutcome> joinRefresh();
    static QCoro::Task<> runRefresh(QPointer<AccountManager> self,
                                    std::shared_ptr<RefreshFlight> flight);
    void keepTokens(const TokenResponse& reply);
    void forgetTokens();
    void setSession(AccountSession session);

    AccountSession session_ = AccountSession::signedOut();
    AccountKeychainStore keychainStore_;
    AppPreferences preferences_;
    ProviderHTTPTransport& transport_;
    ContinuousClock& clock_;
    QUrl apiBaseURL_;
    std::optional<QString> accessToken_;
    std::optional<ContinuousClock::Instant> accessTokenExpiresAt_;
    SignInEnvironment signIn_;
    std::shared_ptr<RefreshFlight> refreshFlight_;
    // The browser sign-in waiting for its callback.
    std::shared_ptr<GoogleAttempt> googleAttempt_;
    // Moves on at every sign-out; a refresh started under an older one is
    // void.
    quint64 sessionGeneration_ = 0;
};

} // namespace velmora
