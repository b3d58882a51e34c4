/*
 * Holds the user's session: the access token in memory, the refresh token and account in the
 * keychain store, and the state announced by sessionChanged(). currentAccessToken() and restore()
 * both go through joinRefresh(), which lets callers share one running refresh. runRefresh() asks
 * the service, keeps the new tokens and then resumes the waiters. signOut() raises
 * sessionGeneration_, so a refresh or restore begun under an older number leaves the session
 * alone. Failed requests throw inside the request methods, but a failed refresh reaches its
 * waiters as a RefreshOutcome.
 */
#include "AccountManager.h"

#include "VelmoraCore/Account/AccountManagerError.h"
#include "VelmoraCore/Account/AccountManagerLog.h"
#include "VelmoraCore/Account/AppleSignInNonce.h"
#include "VelmoraCore/Account/Service/DantrelServiceURL.h"
#include "VelmoraCore/Account/SystemAppleAuthorizationController.h"
#include "VelmoraCore/Account/TokenLifetime.h"
#include "VelmoraCore/AppProfile/DantrelEnvironment.h"
#include "VelmoraCore/Contracts/Keychain/KeychainClient.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/ExceptionDescription.h"
#include "VelmoraCore/Support/JsonMemberReader.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <qcoro/qcorosignal.h>

#include <coroutine>
#include <exception>
#include <utility>
#include <vector>

namespace velmora {
namespace {

const QByteArray jsonType = QByteArrayLiteral("application/json");

QByteArray bearer(const QString& token) {
    return QByteArrayLiteral("Bearer ") + token.toUtf8();
}

// 200 and 299 pass; 304 does not, and neither does 0, which the request methods treat as having no
// status.
bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

// A refusal of the refresh token itself, as opposed to a service or network
// that could not answer.
bool isRefusal(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AccountManagerError& error) {
        // A 401 gives true; a 503 or an error without a status gives false, as does any other
        // exception type. restore() deletes the stored session on true, so a mere outage must not
        // count.
        const std::optional<int> status = error.statusCode();
        return status && *status >= 400 && *status <= 499;
    } catch (...) {
        return false;
    }
}

// The user of a session reply: {"user": {"id", "email", "display_name"}}.
Account accountFromSessionReply(const QByteArray& data) {
    using namespace JsonMemberReader;
    // The reply nests the user and calls its key "id", while Account::decode() expects a flat
    // object with "user_id", so the two need separate readers.
    const QJsonObject reply = requireObject(parseDocument(data), {});
    const QString userPath = QStringLiteral("user");
    const QJsonObject user = requireObject(reply.value(userPath), userPath);
    return Account{.userID = requiredString(user, userPath, QStringLiteral("id")),
                   .email = requiredString(user, userPath, QStringLiteral("email")),
                   .displayName = optionalString(user, userPath, QStringLiteral("display_name"))};
}

} // namespace

// What a refresh came to. accessToken is set for succeeded alone, and failure holds text for
// refused and failed. voided means that the reply arrived after the session had changed or the
// manager was gone.
struct AccountManager::RefreshOutcome {
    enum class Result { succeeded, noRefreshToken, refused, failed, voided };

    Result result = Result::failed;
    std::optional<QString> accessToken;
    QString failure;
};

// One refresh in flight, awaited by everyone who asked while it ran: each
// waiter is resumed once the outcome is in.
struct AccountManager::RefreshFlight {
    // The value of sessionGeneration_ when the flight began; runRefresh() compares the two before
    // it keeps any tokens.
    quint64 generation = 0;
    std::optional<RefreshOutcome> outcome;
    std::vector<std::coroutine_handle<>> waiters;

    // The outcome is stored before anyone is resumed, because a waiter reads it as soon as it
    // runs.
    void finish(RefreshOutcome result) {
        outcome = std::move(result);
        // The list is emptied before the loop, so resumed code cannot disturb the iteration and no
        // handle is resumed twice.
        for (const std::coroutine_handle<> waiter : std::exchange(waiters, {})) {
            waiter.resume();
        }
    }
};

namespace {

// Suspends until the flight has its outcome. Holds the flight by address
// only, so a copy made by the compiler waits on the same flight.
struct FlightWaiter {
    // Points into the flight, so whoever awaits must keep the flight alive; joinRefresh() does so
    // with its local shared_ptr.
    std::vector<std::coroutine_handle<>>* waiters;
    bool ready;

    // A finished flight must not suspend its caller: finish() has already run, and nothing would
    // resume a handle added afterwards.
    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<> waiter) const { waiters->push_back(waiter); }
    void await_resume() const noexcept {}
};

} // namespace

AccountManager& AccountManager::shared() {
    return RootInstance<AccountManager>::installed("AccountManager");
}

AccountManager::AccountManager(AccountKeychainStore keychainStore, AppPreferences preferences,
                               ProviderHTTPTransport& transport, ContinuousClock& clock,
                               QUrl apiBaseURL, SignInEnvironment signIn, QObject* parent)
    : QObject(parent)
    , keychainStore_(std::move(keychainStore))
    , preferences_(std::move(preferences))
    , transport_(transport)
    , clock_(clock)
    , apiBaseURL_(std::move(apiBaseURL))
    , signIn_(std::move(signIn)) {
    // Members left unset get a default here, so later code can call them without a check. The
    // default browser opener does nothing and returns false.
    if (!signIn_.openBrowser) {
        signIn_.openBrowser = [](const QUrl&, const std::function<void()>&) {
            return false;
        };
    }
    if (!signIn_.appleAuthorizationController) {
        signIn_.appleAuthorizationController =
            std::make_shared<SystemAppleAuthorizationController>();
    }
    if (!signIn_.appleNonceGenerator) {
        signIn_.appleNonceGenerator = &AppleSignInNonce::generate;
    }
}

AccountManager::~AccountManager() = default;

QCoro::Task<std::optional<QString>> AccountManager::currentAccessToken() {
    if (accessToken_ && accessTokenExpiresAt_ &&
        !TokenLifetime::needsRefresh(*accessTokenExpiresAt_, clock_.now(), refreshMargin)) {
        // A copy: the task would move a member handed to co_return.
        co_return std::optional<QString>(accessToken_);
    }
    // Reached when the token or its deadline is missing, or when the token is due for renewal. A
    // failed refresh gives none here rather than an exception.
    QCoro::Task<RefreshOutcome> joining = joinRefresh();
    const RefreshOutcome outcome = co_await std::move(joining);
    co_return outcome.accessToken;
}

QCoro::Task<> AccountManager::restore() {
    // The local shared_ptr keeps the awaited object alive until its signal arrives.
    if (const std::shared_ptr<const KeychainAnswers> answers = keychainStore_.keychainAnswers();
        answers && answers->state() == KeychainAnswers::State::checking) {
        // Asked before the keyring's first answer, the token would read as
        // none: the session comes back once the keyring has answered, or
        // is known not to.
        co_await qCoro(answers.get(), &KeychainAnswers::stateChanged);
    }
    // Taken after the wait for the keyring, so it belongs to the session whose token is read next.
    // It is compared again once the refresh is back.
    const quint64 generation = sessionGeneration_;
    if (!keychainStore_.refreshToken()) {
        setSession(AccountSession::signedOut());
        co_return;
    }
    // Without a cached account there is no user to show, so the session counts as signed out even
    // though a refresh token is stored.
    const std::optional<Account> account = keychainStore_.cachedAccount();
    if (!account) {
        setSession(AccountSession::signedOut());
        co_return;
    }
    // Shows the cached user at once, while the refresh is still under way.
    setSession(AccountSession::refreshing(*account));
    QCoro::Task<RefreshOutcome> joining = joinRefresh();
    const RefreshOutcome outcome = co_await std::move(joining);
    if (sessionGeneration_ != generation) {
        // Signed out meanwhile; the sign-out has the last word.
        co_return;
    }
    using Result = RefreshOutcome::Result;
    switch (outcome.result) {
    case Result::succeeded:
        setSession(AccountSession::signedIn(*account));
        break;
    // The service could not be reached or gave no usable answer, which says nothing against the
    // stored token. The user stays signed in from the cache, and the next currentAccessToken()
    // tries again.
    case Result::failed:
        qCCritical(accountManagerLog, "Session restore failed: %s",
                   qUtf8Printable(outcome.failure));
        setSession(AccountSession::signedIn(*account));
        break;
    // The service turned the stored token down with a 4xx status. Kept, it would be sent again at
    // the next restore, so the keychain items go as well.
    case Result::refused:
        qCCritical(accountManagerLog, "Session restore failed: %s",
                   qUtf8Printable(outcome.failure));
        keychainStore_.clear();
        forgetTokens();
        setSession(AccountSession::signedOut());
        break;
    // Neither result speaks against what is stored, so only the tokens in memory are dropped.
    case Result::noRefreshToken:
    case Result::voided:
        forgetTokens();
        setSession(AccountSession::signedOut());
        break;
    }
}

QCoro::Task<> AccountManager::signOut() {
    // Raised before the first suspension, so a refresh already in flight ends as voided and cannot
    // write its tokens back. From 4 the number goes to 5 here and to 6 after the logout call,
    // which voids flights begun under 4 or 5.
    ++sessionGeneration_;
    refreshFlight_.reset();
    // Takes the token out before the await, so currentAccessToken() cannot hand it out while the
    // service is being told.
    const std::optional<QString> token = std::exchange(accessToken_, std::nullopt);
    accessTokenExpiresAt_.reset();
    if (token) {
        QCoro::Task<> logout = bestEffortLogout(*token);
        co_await std::move(logout);
        // A refresh started while the service was being told is void too.
        ++sessionGeneration_;
        refreshFlight_.reset();
    }
    // Cleared after the wait, so anything saved to the keychain during it is removed too.
    keychainStore_.clear();
    forgetTokens();
    setSession(AccountSession::signedOut());
}

QCoro::Task<> AccountManager::completeSignIn(TokenResponse reply) {
    // Stores the tokens first; the account and the signed-in state follow once the account has
    // arrived. If the fetch throws, the error goes to the caller and no session change is
    // announced.
    keepTokens(reply);
    QCoro::Task<Account> fetching = fetchAccount(reply.accessToken);
    const Account account = co_await std::move(fetching);
    keychainStore_.saveAccount(account);
    setSession(AccountSession::signedIn(account));
}

QCoro::Task<TokenResponse> AccountManager::refresh(QString refreshToken) const {
    // The status carried by a refreshFailed error is what isRefusal() later judges.
    QCoro::Task<TokenResponse> requesting =
        requestTokens(QStringLiteral("v1/auth/refresh"),
                      QJsonObject{{QStringLiteral("refresh_token"), refreshToken}},
                      AccountManagerError::Case::refreshFailed);
    co_return co_await std::move(requesting);
}

QCoro::Task<TokenResponse>
AccountManager::requestTokens(QString path, QJsonObject body,
                              AccountManagerError::Case failureCase) const {
    ProviderHTTPRequest request{
        .method = QByteArrayLiteral("POST"),
        .url = DantrelServiceURL::appending(apiBaseURL_, path),
        .headers = {{QByteArrayLiteral("Content-Type"), jsonType}},
        .body = QJsonDocument(body).toJson(QJsonDocument::Compact),
        .timeout = requestTimeout,
    };
    QCoro::Task<ProviderHTTPResponse> sending = transport_.send(std::move(request));
    const ProviderHTTPResponse response = co_await std::move(sending);
    if (!isSuccess(response.statusCode)) {
        // Status 0 is passed on as none, so isRefusal() sees an unanswered request as a plain
        // failure, while a 401 keeps its number and counts as a refusal.
        throw AccountManagerError(failureCase, response.statusCode == 0
                                                   ? std::nullopt
                                                   : std::optional(response.statusCode));
    }
    co_return TokenResponse::decode(response.body);
}

// Uses the token it is given, not accessToken_, which can change while the request is under way.
QCoro::Task<Account> AccountManager::fetchAccount(QString accessToken) const {
    ProviderHTTPRequest request{
        .method = QByteArrayLiteral("GET"),
        .url = DantrelServiceURL::appending(apiBaseURL_, QStringLiteral("v1/auth/session")),
        .headers = {{QByteArrayLiteral("Authorization"), bearer(accessToken)}},
        .body = {},
        .timeout = requestTimeout,
    };
    QCoro::Task<ProviderHTTPResponse> sending = transport_.send(std::move(request));
    const ProviderHTTPResponse response = co_await std::move(sending);
    if (!isSuccess(response.statusCode)) {
        throw AccountManagerError(AccountManagerError::Case::accountFetchFailed,
                                  response.statusCode == 0 ? std::nullopt
                                                           : std::optional(response.statusCode));
    }
    co_return accountFromSessionReply(response.body);
}

QCoro::Task<> AccountManager::bestEffortLogout(QString accessToken) const {
    ProviderHTTPRequest request{
        .method = QByteArrayLiteral("POST"),
        .url = DantrelServiceURL::appending(apiBaseURL_, QStringLiteral("v1/auth/logout")),
        .headers = {{QByteArrayLiteral("Authorization"), bearer(accessToken)}},
        .body = {},
        .timeout = requestTimeout,
    };
    try {
        QCoro::Task<ProviderHTTPResponse> sending = transport_.send(std::move(request));
        // The reply is dropped unread, so an error status is treated like a success.
        co_await std::move(sending);
    } catch (const std::exception&) {
        // The service is told when it can be; the sign-out goes on anyway.
    }
}

QCoro::Task<AccountManager::RefreshOutcome> AccountManager::joinRefresh() {
    // Held here: a refresh that ends at once (nothing stored) has already
    // let go of refreshFlight_ when runRefresh returns.
    std::shared_ptr<RefreshFlight> flight = refreshFlight_;
    // Nothing suspends between this test and the assignment below, so a second caller finds the
    // flight and joins it instead of starting another refresh.
    if (!flight) {
        flight = std::make_shared<RefreshFlight>();
        flight->generation = sessionGeneration_;
        // Set before runRefresh() is called, because a QCoro task starts running at once and may
        // finish inside the call. Set afterwards, it would leave a finished flight in place for
        // later callers.
        refreshFlight_ = flight;
        QCoro::Task<> running = runRefresh(QPointer(this), flight);
        // The callback is empty because waiters are resumed by finish(), not by the end of this
        // task.
        QCoro::connect(std::move(running), this, [] {});
    }
    const FlightWaiter waiter{&flight->waiters, flight->outcome.has_value()};
    co_await waiter;
    // Copied, since other waiters read the same outcome.
    co_return RefreshOutcome(*flight->outcome);
}

// Does not rely on the manager outliving the request: self turns null when it is destroyed, and
// the shared flight still lets the waiters be resumed.
QCoro::Task<> AccountManager::runRefresh(QPointer<AccountManager> self,
                                         std::shared_ptr<RefreshFlight> flight) {
    using Result = RefreshOutcome::Result;
    // This preset result stands when no token is stored or the manager is already gone.
    RefreshOutcome outcome{.result = Result::noRefreshToken, .accessToken = {}, .failure = {}};
    const std::optional<QString> stored = self ? self->keychainStore_.refreshToken() : std::nullopt;
    if (stored) {
        try {
            QCoro::Task<TokenResponse> refreshing = self->refresh(*stored);
            const TokenResponse reply = co_await std::move(refreshing);
            // Checked after the await and before keepTokens(), which would otherwise save the old
            // session's token after a sign-out. A flight begun under 4 is voided once the number
            // is 5.
            if (!self || self->sessionGeneration_ != flight->generation) {
                outcome.result = Result::voided;
            } else {
                self->keepTokens(reply);
                outcome.result = Result::succeeded;
                outcome.accessToken = reply.accessToken;
            }
        } catch (...) {
            // Every exception is turned into an outcome, because one that escaped would skip
            // finish() and leave the waiters suspended.
            const std::exception_ptr failure = std::current_exception();
            outcome.result = isRefusal(failure) ? Result::refused : Result::failed;
            outcome.failure = describeException(failure);
            qCCritical(accountManagerLog, "Access token refresh failed: %s",
                       qUtf8Printable(outcome.failure));
        }
    }
    // Lets go of its own flight only; after a sign-out the member may be empty or hold a newer
    // one.
    if (self && self->refreshFlight_ == flight) {
        self->refreshFlight_.reset();
    }
    // Runs last, because it resumes the waiters directly: one that asks again must start a new
    // flight, not join this finished one.
    flight->finish(std::move(outcome));
}

void AccountManager::keepTokens(const TokenResponse& reply) {
    accessToken_ = reply.accessToken;
    // The lifetime in seconds becomes a deadline on clock_: an expiresIn of 3600 gives one an hour
    // from now.
    accessTokenExpiresAt_ =
        clock_.deadlineAfter(ContinuousClock::durationFromSeconds(reply.expiresIn));
    keychainStore_.saveRefreshToken(reply.refreshToken);
}

// Clears memory only; callers that also want the stored items gone call keychainStore_.clear()
// themselves.
void AccountManager::forgetTokens() {
    accessToken_.reset();
    accessTokenExpiresAt_.reset();
}

void AccountManager::setSession(AccountSession session) {
    // Stored before the signal, so a slot that reads the session sees the new one. The signal is
    // sent even when the state is the same as before.
    session_ = std::move(session);
    Q_EMIT sessionChanged();
}

} // namespace velmora
