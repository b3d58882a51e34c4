/*
 * Tests how the account manager keeps a session alive over HTTP: handing out access tokens,
 * restoring a stored session, completing a sign-in and signing out. A loopback server plays
 * scripted replies, a memory keychain holds the token and the account, and a manual clock decides
 * when tokens expire and requests time out. Token requests and restores share one refresh, and
 * each good refresh replaces the stored refresh token. Gates hold a reply back at the server, so a
 * test can act while the request is in flight and open the gate afterwards.
 */
#include "Support/LogCapture.h"
#include "Support/RawHttpRecorder.h"
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/Account/AccountManagerError.h"
#include "VelmoraCoreTests/Account/MemoryKeychain.h"
#include "VelmoraCoreTests/Account/TaskProbe.h"
#include "VelmoraCoreTests/Enhancement/ProviderTestHarness.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace velmora {
namespace {
namespace accountManagerTests {

using namespace std::chrono_literals;
using test::LoopbackProviderServer;
using test::MemoryKeychain;
using test::TaskProbe;
using TokenProbe = TaskProbe<std::optional<QString>>;

// Items may lie under either service name. These tests store sessions under the current one and
// use the legacy one to check that signing out clears both.
const QString current = AccountKeychainStore::currentService;
const QString legacy = AccountKeychainStore::legacyService;
const QString tokenItem = QStringLiteral("refreshToken");
const QString accountItem = QStringLiteral("account");
const char* const logCategory = "com.dantrel.AccountManager";
// The account stored for restores. Tests compare its encoded bytes in the keychain, so they would
// notice a rewrite with other content.
const Account ada{.userID = "u1", .email = "ada@example.com", .displayName = "Ada"};

// Builds the JSON text directly and does not escape the tokens, so they must not contain quotes or
// backslashes. The default lifetime of an hour keeps a token fresh unless a test moves the clock.
std::string tokenReply(const std::string& access, const std::string& refresh,
                       int expiresIn = 3600) {
    return R"({"access_token":")" + access + R"(","refresh_token":")" + refresh +
           R"(","expires_in":)" + std::to_string(expiresIn) + "}";
}

// The server holds this answer until openGate is called with the same name. A gate that is never
// opened stands for a reply that never comes.
LoopbackProviderServer::Answer gated(LoopbackProviderServer::Answer answer, std::string gate) {
    answer.headGate = std::move(gate);
    return answer;
}

QStringList logLines(const dantrel::test::LogCapture& log) {
    QStringList lines;
    for (const auto& [type, text] : log.messages()) {
        lines.append(text);
    }
    return lines;
}

// Joins one manager to a loopback server and a memory keychain, and records the sessions it
// publishes. The manager can be replaced during a test, while the keychain and the record carry
// on.
class AccountManagerTest : public testing::Test {
protected:
    // The order of these members matters. The manager is built from the harness and the keychain,
    // so both must be declared before it, and they are destroyed after it.
    test::ProviderTestHarness harness_;
    MemoryKeychain keychain_;
    std::unique_ptr<AccountManager> manager_ = makeManager(harness_.server.origin());
    QList<AccountSession> published_;

    // Takes the origin as an argument so that a test can point a manager at a server that does not
    // answer, with the same keychain and preferences.
    std::unique_ptr<AccountManager> makeManager(const QString& origin) {
        auto manager = std::make_unique<AccountManager>(
            AccountKeychainStore(keychain_.client()), AppPreferences(harness_.defaults),
            harness_.transport, harness_.clock, QUrl(origin));
        // The handler keeps the raw pointer, because the unique_ptr is moved out of this function.
        // The manager is also the context, so the connection cannot outlive it.
        QObject::connect(manager.get(), &AccountManager::sessionChanged, manager.get(),
                         [this, raw = manager.get()] { published_.append(raw->session()); });
        return manager;
    }

    // A session consists of both items. A restore needs the pair, while a token request needs just
    // the refresh token.
    void storeSession(const QByteArray& refreshToken = "R1") {
        keychain_.put(current, tokenItem, refreshToken);
        keychain_.put(current, accountItem, ada.encode());
    }

    void scriptRefresh(std::vector<LoopbackProviderServer::Answer> answers) {
        harness_.server.script("POST", "/v1/auth/refresh", std::move(answers));
    }

    // Counts over the server's whole life, so a test that repeats its steps takes a baseline first
    // and compares with that.
    std::size_t requestsTo(const std::string& path) const {
        std::size_t count = 0;
        for (const auto& request : harness_.server.requests()) {
            count += request.path == path ? 1 : 0;
        }
        return count;
    }

    bool waitForRequests(const std::string& path, std::size_t count) {
        // Accepts more requests than asked for, so a surplus does not turn into a timeout. Tests
        // check the exact number afterwards.
        return dantrel::test::runEventLoopUntil([&] { return requestsTo(path) >= count; });
    }

    std::optional<QString> accessToken() {
        TokenProbe probe(manager_->currentAccessToken());
        EXPECT_TRUE(probe.waitForEnd());
        return probe.value();
    }

    void run(QCoro::Task<> task) {
        TaskProbe<void> probe(std::move(task));
        EXPECT_TRUE(probe.waitForEnd());
        // Rethrows a failure of the task and so fails the test. Tests that expect a throw or do
        // not care about one use a TaskProbe themselves.
        probe.value();
    }

    bool sessionIsStored() const {
        // One item left under either service name is enough for true. A false result therefore
        // proves that all four are gone, while a true result does not prove a complete session.
        return keychain_.item(current, tokenItem) || keychain_.item(current, accountItem) ||
               keychain_.item(legacy, tokenItem) || keychain_.item(legacy, accountItem);
    }
};

TEST_F(AccountManagerTest, StartsSignedOutAndEveryErrorHasItsText) {
    EXPECT_EQ(manager_->session(), AccountSession::signedOut());
    EXPECT_EQ(manager_->currentAccount(), std::nullopt);
    using Case = AccountManagerError::Case;
    const std::pair<Case, const char*> texts[] = {
        {Case::tokenExchangeFailed, "Dantrel could not complete sign-in. Please try again."},
        {Case::accountFetchFailed,
         "Your account could not be loaded. Please try signing in again."},
        {Case::refreshFailed, "Your session could not be refreshed. Please sign in again."},
        {Case::appleAuthorizationFailed,
         "Apple could not complete authorization. Please try again."},
        {Case::appleNonceGenerationFailed,
         "A secure Apple sign-in request could not be created. Please try again."},
        {Case::appleIdentityTokenMissing,
         "Apple did not return a valid identity token. Please try again."},
        {Case::authCallbackRejected, "The sign-in callback was not valid. Please try again."},
    };
    for (const auto& [errorCase, text] : texts) {
        EXPECT_STREQ(AccountManagerError(errorCase).what(), text);
    }
}

TEST_F(AccountManagerTest, TokenIsReusedWhileMoreThanThirtySecondsRemain) {
    storeSession();
    // Both tokens live 100 seconds. After 69 s there are 31 s left and A1 is reused, and after 70
    // s there are 30 s left, which is no longer more than thirty, so A2 is fetched.
    scriptRefresh({LoopbackProviderServer::json(tokenReply("A1", "R2", 100)),
                   LoopbackProviderServer::json(tokenReply("A2", "R3", 100))});

    EXPECT_EQ(accessToken(), QStringLiteral("A1"));
    const auto request = harness_.server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, R"({"refresh_token":"R1"})");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
    // The reply's refresh token has replaced R1 in the keychain. The second refresh below must
    // send R2, as a service may refuse one that was already used.
    EXPECT_EQ(keychain_.item(current, tokenItem), QByteArray("R2"));

    harness_.clock.advance(69s); // 31 s left
    EXPECT_EQ(accessToken(), QStringLiteral("A1"));
    EXPECT_EQ(requestsTo("/v1/auth/refresh"), 1u);

    harness_.clock.advance(1s); // 30 s left
    EXPECT_EQ(accessToken(), QStringLiteral("A2"));
    EXPECT_EQ(harness_.server.requests().at(1).body, R"({"refresh_token":"R2"})");
    EXPECT_EQ(keychain_.item(current, tokenItem), QByteArray("R3"));
    EXPECT_EQ(manager_->session(), AccountSession::signedOut()) << "tokens never move the session";
}

TEST_F(AccountManagerTest, OverlappingCallersShareOneRefresh) {
    storeSession();
    // The gate keeps the refresh unanswered until the third caller has joined.
    scriptRefresh({gated(LoopbackProviderServer::json(tokenReply("A1", "R2")), "refresh")});

    // Two callers arrive before the request has reached the server and the third one after it, so
    // joining is checked at both moments.
    TokenProbe first(manager_->currentAccessToken());
    TokenProbe second(manager_->currentAccessToken());
    ASSERT_TRUE(waitForRequests("/v1/auth/refresh", 1));
    TokenProbe third(manager_->currentAccessToken());
    harness_.server.openGate("refresh");

    for (TokenProbe* probe : {&first, &second, &third}) {
        ASSERT_TRUE(probe->waitForEnd());
        EXPECT_EQ(probe->value(), QStringLiteral("A1"));
    }
    EXPECT_EQ(requestsTo("/v1/auth/refresh"), 1u);
}

TEST_F(AccountManagerTest, WithoutAStoredRefreshTokenThereIsNoTokenAndNoRequest) {
    // The account alone does not help, because a refresh needs the token. The call gives no token
    // and raises no error.
    keychain_.put(current, accountItem, ada.encode());
    EXPECT_EQ(accessToken(), std::nullopt);
    EXPECT_EQ(harness_.server.requestCount(), 0u);
}

// Asking for a token is gentler than restoring. The same 401 that makes a restore delete the
// session leaves both items in place here.
TEST_F(AccountManagerTest, RefusedRefreshGivesNoTokenKeepsTheSessionAndIsTriedAgain) {
    storeSession();
    scriptRefresh({LoopbackProviderServer::json(R"({"error":"invalid_grant"})", 401)});
    const dantrel::test::LogCapture log(logCategory);

    EXPECT_EQ(accessToken(), std::nullopt);
    EXPECT_EQ(logLines(log),
              QStringList{"Access token refresh failed: Your session could not be refreshed. "
                          "Please sign in again."});
    EXPECT_EQ(keychain_.item(current, tokenItem), QByteArray("R1"));
    EXPECT_EQ(keychain_.item(current, accountItem), ada.encode());
    const std::size_t before = requestsTo("/v1/auth/refresh");
    EXPECT_EQ(accessToken(), std::nullopt);
    // A failure is not remembered, so the next call sends a new request instead of repeating the
    // old result.
    EXPECT_EQ(requestsTo("/v1/auth/refresh"), before + 1);
}

TEST_F(AccountManagerTest, RestorePublishesRefreshingThenSignedInAndKeepsTheNewTokens) {
    storeSession();
    scriptRefresh({LoopbackProviderServer::json(tokenReply("A1", "R2"))});

    run(manager_->restore());

    // The first state already carries the account, read from the keychain before the service
    // replies, so a user interface can show it during the refresh.
    EXPECT_EQ(published_, (QList{AccountSession::refreshing(ada), AccountSession::signedIn(ada)}));
    EXPECT_EQ(manager_->currentAccount(), ada);
    EXPECT_EQ(keychain_.item(current, tokenItem), QByteArray("R2"));
    // Answered from memory with the token the restore received, which is why the request count
    // below is still 1.
    EXPECT_EQ(accessToken(), QStringLiteral("A1"));
    EXPECT_EQ(harness_.server.requestCount(), 1u) << "the account is not fetched again";
}

// Asked before the keyring's first answer, the stored session would read
// as none: the restore waits for that answer, then reads it.
TEST_F(AccountManagerTest, RestoreWaitsForTheKeyringsFirstAnswer) {
    storeSession();
    scriptRefresh({LoopbackProviderServer::json(tokenReply("A1", "R2"))});
    KeychainClient client = keychain_.client();
    const auto answers = std::make_shared<KeychainAnswers>();
    // Gives the client an answer state of its own that is not yet answering, so the test decides
    // when the keyring counts as available.
    client.answers = answers;
    const auto manager = std::make_unique<AccountManager>(
        AccountKeychainStore(client), AppPreferences(harness_.defaults), harness_.transport,
        harness_.clock, QUrl(harness_.server.origin()));

    TaskProbe<void> restoring(manager->restore());
    // Expects the wait to run out. The restore is still suspended after 200 ms of real time, and
    // no keychain call may have been made by then.
    EXPECT_FALSE(dantrel::test::runEventLoopUntil([&] { return restoring.finished(); }, 200ms));
    EXPECT_TRUE(keychain_.state().calls.isEmpty());
    EXPECT_EQ(manager->session(), AccountSession::signedOut());

    // Releases the restore, which now reads the stored pair and refreshes as usual.
    answers->setState(KeychainAnswers::State::answering);
    ASSERT_TRUE(restoring.waitForEnd());
    EXPECT_EQ(manager->session(), AccountSession::signedIn(ada));
    EXPECT_EQ(keychain_.item(current, tokenItem), QByteArray("R2"));
}

TEST_F(AccountManagerTest, RestoreWithoutACompleteSessionSignsOutWithoutARequest) {
    run(manager_->restore());
    // The manager was already signed out, but the restore still publishes that state, so listeners
    // learn that it has finished.
    EXPECT_EQ(published_, QList{AccountSession::signedOut()});

    keychain_.put(current, tokenItem, "R1");
    // The email is a number, so the account cannot be decoded. Such an item counts as missing, and
    // the restore ends signed out before any request.
    keychain_.put(current, accountItem, R"({"user_id":"u1","email":42})");
    run(manager_->restore());
    EXPECT_EQ(manager_->session(), AccountSession::signedOut());
    EXPECT_EQ(keychain_.item(current, tokenItem), QByteArray("R1")) << "a lone token stays";
    EXPECT_EQ(harness_.server.requestCount(), 0u);
}

TEST_F(AccountManagerTest, RestoreRefusedByTheServiceDeletesTheSession) {
    // With these statuses the service says that the refresh token is no good, so keeping it would
    // be pointless. Replies that say nothing about the token are covered by the next test.
    for (const int status : {400, 401, 403}) {
        // The previous pass deleted the session, so it has to be stored again.
        storeSession();
        scriptRefresh({LoopbackProviderServer::json(R"({"error":"invalid_grant"})", status)});
        const dantrel::test::LogCapture log(logCategory);
        run(manager_->restore());
        EXPECT_EQ(manager_->session(), AccountSession::signedOut()) << status;
        EXPECT_FALSE(sessionIsStored()) << status;
        EXPECT_TRUE(logLines(log).contains("Session restore failed: Your session could not be "
                                           "refreshed. Please sign in again."))
            << status;
    }
}

TEST_F(AccountManagerTest, RestoreThatCannotReachTheServiceKeepsTheSession) {
    // None of these replies says that the token was refused. They are an outage, a body that is
    // not JSON and a lifetime of the wrong type.
    const struct {
        const char* name;
        LoopbackProviderServer::Answer answer;
    } cases[] = {
        {"503", LoopbackProviderServer::json(R"({"error":"unavailable"})", 503)},
        {"not JSON", LoopbackProviderServer::json("<html>busy</html>")},
        {"lifetime as text",
         LoopbackProviderServer::json(
             R"({"access_token":"A1","refresh_token":"R2","expires_in":"1h"})")},
    };
    for (const auto& testCase : cases) {
        storeSession();
        scriptRefresh({testCase.answer});
        const dantrel::test::LogCapture log(logCategory);
        run(manager_->restore());
        // The user stays signed in with the stored account although no access token was obtained.
        // The next token request has to fetch one.
        EXPECT_EQ(manager_->session(), AccountSession::signedIn(ada)) << testCase.name;
        // In the row with the text lifetime the reply does contain R2, but an unreadable reply is
        // dropped as a whole and R1 stays.
        EXPECT_EQ(keychain_.item(current, tokenItem), QByteArray("R1")) << testCase.name;
        EXPECT_EQ(keychain_.item(current, accountItem), ada.encode()) << testCase.name;
        EXPECT_EQ(logLines(log).filter("Session restore failed: ").size(), 1) << testCase.name;
    }

    // The next token request refreshes.
    scriptRefresh({LoopbackProviderServer::json(tokenReply("A1", "R2"))});
    EXPECT_EQ(accessToken(), QStringLiteral("A1"));
    EXPECT_EQ(manager_->session(), AccountSession::signedIn(ada));
}

TEST_F(AccountManagerTest, RestoreAgainstAStoppedServerKeepsTheSession) {
    // Nothing listens at this origin, so the request fails to connect and no HTTP status comes
    // back.
    manager_ = makeManager(LoopbackProviderServer::closedOrigin());
    storeSession();
    const dantrel::test::LogCapture log(logCategory);
    run(manager_->restore());
    EXPECT_EQ(manager_->session(), AccountSession::signedIn(ada));
    EXPECT_TRUE(sessionIsStored());
    EXPECT_TRUE(logLines(log).contains("Session restore failed: Could not connect to the server."))
        << logLines(log).join('\n').toStdString();
}

TEST_F(AccountManagerTest, RestoreWhoseReplyNeverComesEndsAtTheTimeout) {
    storeSession();
    scriptRefresh({gated(LoopbackProviderServer::json(tokenReply("A1", "R2")), "never")});
    TaskProbe<void> restoring(manager_->restore());
    // The request must be on its way before the clock moves, or the time could pass before its
    // timeout has begun to count.
    ASSERT_TRUE(waitForRequests("/v1/auth/refresh", 1));
    EXPECT_EQ(manager_->session(), AccountSession::refreshing(ada));
    harness_.clock.advance(59s);
    EXPECT_FALSE(restoring.finished());
    // 59 s plus 1 s reaches the 60 s limit. The restore then ends as it does for an outage, with
    // the stored session kept.
    harness_.clock.advance(1s);
    ASSERT_TRUE(restoring.waitForEnd());
    EXPECT_EQ(manager_->session(), AccountSession::signedIn(ada));
    EXPECT_TRUE(sessionIsStored());
}

TEST_F(AccountManagerTest, RestoreAndTokenRequestsSpendTheRefreshTokenOnce) {
    for (const bool restoreFirst : {true, false}) {
        storeSession("R1");
        // Each pass has a gate name of its own, so the gate opened in the first pass cannot let
        // the second reply through early.
        const std::string gate = restoreFirst ? "restore first" : "token first";
        scriptRefresh({gated(LoopbackProviderServer::json(tokenReply("A1", "R2")), gate)});
        const std::size_t before = requestsTo("/v1/auth/refresh");

        // Optionals allow the two tasks to start in either order and still be read after the
        // branches.
        std::optional<TaskProbe<void>> restoring;
        std::optional<TokenProbe> asking;
        if (restoreFirst) {
            restoring.emplace(manager_->restore());
            // Makes sure that the refresh belongs to the task started first, so that the other one
            // has to join it.
            ASSERT_TRUE(waitForRequests("/v1/auth/refresh", before + 1));
            asking.emplace(manager_->currentAccessToken());
        } else {
            asking.emplace(manager_->currentAccessToken());
            ASSERT_TRUE(waitForRequests("/v1/auth/refresh", before + 1));
            restoring.emplace(manager_->restore());
        }
        // Holds in both orders: the restore publishes refreshing even when it joins a refresh that
        // a token request began.
        EXPECT_EQ(manager_->session(), AccountSession::refreshing(ada));
        harness_.server.openGate(gate);

        ASSERT_TRUE(restoring->waitForEnd());
        ASSERT_TRUE(asking->waitForEnd());
        EXPECT_EQ(asking->value(), QStringLiteral("A1")) << restoreFirst;
        EXPECT_EQ(manager_->session(), AccountSession::signedIn(ada)) << restoreFirst;
        EXPECT_EQ(requestsTo("/v1/auth/refresh"), before + 1) << restoreFirst;
        EXPECT_EQ(keychain_.item(current, tokenItem), QByteArray("R2"));
        // Also drops A1 from memory. With an hour left on it, the second pass would be served from
        // memory and send no refresh at all.
        run(manager_->signOut());
    }
}

// A token request and a restore wait for the same held reply when the user signs out. The reply
// arrives later and must change nothing.
TEST_F(AccountManagerTest, SignOutVoidsARefreshInFlight) {
    storeSession();
    scriptRefresh({gated(LoopbackProviderServer::json(tokenReply("A1", "R2")), "late")});
    TokenProbe asking(manager_->currentAccessToken());
    TaskProbe<void> restoring(manager_->restore());
    ASSERT_TRUE(waitForRequests("/v1/auth/refresh", 1));

    // Signing out does not wait for the refresh. It finishes while the reply is still held at the
    // server.
    run(manager_->signOut());
    EXPECT_EQ(manager_->session(), AccountSession::signedOut());
    EXPECT_EQ(requestsTo("/v1/auth/logout"), 0u) << "no access token was in memory";

    harness_.server.openGate("late");
    ASSERT_TRUE(asking.waitForEnd());
    ASSERT_TRUE(restoring.waitForEnd());
    // The caller gets no token although the reply contained A1, since that token belongs to a
    // session that has ended.
    EXPECT_EQ(asking.value(), std::nullopt);
    EXPECT_EQ(manager_->session(), AccountSession::signedOut());
    // The late reply must not write R2 back, or the next start would restore a session the user
    // had ended.
    EXPECT_FALSE(sessionIsStored());
    EXPECT_EQ(accessToken(), std::nullopt);
    // With no refresh token stored, the last call sent nothing, so the count is still the one held
    // request.
    EXPECT_EQ(requestsTo("/v1/auth/refresh"), 1u);
}

TEST_F(AccountManagerTest, SignOutTellsTheServiceThenClearsEverything) {
    // The second pass has the service fail the logout. The local session must go either way, so
    // the status makes no difference to the checks.
    for (const int status : {200, 500}) {
        storeSession();
        // An item under the old service name would otherwise survive the sign-out.
        keychain_.put(legacy, accountItem, ada.encode());
        scriptRefresh({LoopbackProviderServer::json(tokenReply("A1", "R2"))});
        harness_.server.script("POST", "/v1/auth/logout",
                               {LoopbackProviderServer::json("{}", status)});
        run(manager_->restore());
        const std::size_t before = requestsTo("/v1/auth/logout");

        run(manager_->signOut());

        EXPECT_EQ(requestsTo("/v1/auth/logout"), before + 1) << status;
        // The logout is the latest request and carries the access token, so it has to be sent
        // before the tokens are cleared.
        EXPECT_EQ(harness_.server.requests().back().header("Authorization"), "Bearer A1");
        EXPECT_EQ(manager_->session(), AccountSession::signedOut());
        EXPECT_FALSE(sessionIsStored()) << status;
        // A good reply is ready at the server, so a refresh would succeed if one were sent.
        // Getting nullopt shows that neither an access token nor a refresh token is left.
        scriptRefresh({LoopbackProviderServer::json(tokenReply("B1", "R9"))});
        EXPECT_EQ(accessToken(), std::nullopt) << "the token went with the session";
    }
}

TEST_F(AccountManagerTest, SignOutWhenSignedOutOrOfflineStillClears) {
    // Just a legacy token is stored and the manager is signed out, yet signing out still clears
    // the keychain and publishes the state.
    keychain_.put(legacy, tokenItem, "R0");
    run(manager_->signOut());
    EXPECT_EQ(published_, QList{AccountSession::signedOut()});
    EXPECT_FALSE(sessionIsStored());

    manager_ = makeManager(LoopbackProviderServer::closedOrigin());
    storeSession();
    const TokenResponse reply{.accessToken = "A1", .refreshToken = "R2", .expiresIn = 3600};
    // Puts A1 into memory, so that the sign-out has a logout to send. The account fetch fails at
    // this origin, so the probe's value is left unread.
    TaskProbe<void> signingIn(manager_->completeSignIn(reply));
    ASSERT_TRUE(signingIn.waitForEnd());
    run(manager_->signOut());
    EXPECT_EQ(manager_->session(), AccountSession::signedOut());
    EXPECT_FALSE(sessionIsStored());
}

TEST_F(AccountManagerTest, CompletedSignInFetchesAndCachesTheAccount) {
    // The first reply gives an account with a null display name and an unrelated plan field. The
    // second refuses the fetch for the sign-in further down.
    harness_.server.script(
        "GET", "/v1/auth/session",
        {LoopbackProviderServer::json(
             R"({"user":{"id":"u7","email":"g@example.com","display_name":null},"plan":"pro"})"),
         LoopbackProviderServer::json("{}", 401)});
    const TokenResponse reply{.accessToken = "A1", .refreshToken = "R2", .expiresIn = 3600};

    run(manager_->completeSignIn(reply));

    // The null display name becomes an absent one, and the plan field is ignored.
    const Account fetched{.userID = "u7", .email = "g@example.com"};
    EXPECT_EQ(manager_->session(), AccountSession::signedIn(fetched));
    EXPECT_EQ(keychain_.item(current, accountItem), fetched.encode());
    EXPECT_EQ(keychain_.item(current, tokenItem), QByteArray("R2"));
    const auto request = harness_.server.requests().back();
    EXPECT_EQ(request.header("Authorization"), "Bearer A1");
    // A GET without a body has no content to describe, so it carries no type.
    EXPECT_EQ(request.header("Content-Type"), std::nullopt);

    // A probe is used here because run would rethrow the expected failure.
    TaskProbe<void> failing(manager_->completeSignIn(
        TokenResponse{.accessToken = "A3", .refreshToken = "R3", .expiresIn = 3600}));
    ASSERT_TRUE(failing.waitForEnd());
    EXPECT_THROW(failing.value(), AccountManagerError);
    EXPECT_EQ(keychain_.item(current, tokenItem), QByteArray("R3")) << "the tokens stay kept";
    // A3 comes from memory. The failed fetch cancels neither the access token nor the refresh
    // token, and clearing them is left to the sign-in flows that call completeSignIn.
    EXPECT_EQ(accessToken(), QStringLiteral("A3"));
}

// Requests whose exact bytes matter: no body and no type on the account
// fetch and the logout.
TEST(AccountManagerRequestTests, FetchAndLogoutCarryOnlyTheBearer) {
    // The recorder keeps the head and the body as they were sent, and its fixed reply holds the
    // account the fetch needs.
    dantrel::test::RawHttpRecorder recorder(R"({"user":{"id":"u1","email":"a@b.c"}})");
    QNetworkAccessManager network;
    dantrel::test::ManualClock clock;
    ProviderHTTPTransport transport(network, clock);
    QTemporaryDir folder;
    const MemoryKeychain keychain;
    // The base URL has a path and a trailing slash. Both request lines below must keep /api and
    // join it to the endpoint with a single slash.
    AccountManager manager(
        AccountKeychainStore(keychain.client()),
        AppPreferences(std::make_shared<UserDefaultsStore>(folder.filePath("d.json"))), transport,
        clock, QUrl(recorder.origin() + "/api/"));

    TaskProbe<void> signingIn(manager.completeSignIn(
        TokenResponse{.accessToken = "A1", .refreshToken = "R1", .expiresIn = 3600}));
    ASSERT_TRUE(signingIn.waitForEnd());
    // The sign-in left A1 in memory, and without it no logout would be sent.
    TaskProbe<void> signingOut(manager.signOut());
    ASSERT_TRUE(signingOut.waitForEnd());

    ASSERT_EQ(recorder.requests().size(), 2);
    const QByteArray fetch = recorder.requests().at(0).head;
    const QByteArray logout = recorder.requests().at(1).head;
    EXPECT_TRUE(fetch.startsWith("GET /api/v1/auth/session HTTP/1.1\r\n")) << fetch.toStdString();
    EXPECT_TRUE(logout.startsWith("POST /api/v1/auth/logout HTTP/1.1\r\n")) << logout.toStdString();
    for (const QByteArray& head : {fetch, logout}) {
        EXPECT_TRUE(head.contains("\r\nAuthorization: Bearer A1\r\n")) << head.toStdString();
        // Header names are not case-sensitive, so the head is lowered before the search.
        EXPECT_FALSE(head.toLower().contains("content-type")) << head.toStdString();
    }
    EXPECT_TRUE(recorder.requests().at(1).body.isEmpty());
}

} // namespace accountManagerTests
} // namespace
} // namespace velmora
