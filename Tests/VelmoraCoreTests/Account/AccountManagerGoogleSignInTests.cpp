/*
 * Drives the browser sign-in with Google from the opened start page to the stored session, with a
 * fake service, a fake browser and a manual clock. An attempt publishes signingIn, opens a page
 * carrying a challenge and a state, and then waits for a callback with the same state before it
 * exchanges the code and loads the account. Failures come back as a value or as a log line, not as
 * an exception. Tests that need the attempt to stay in its wait turn off followsRedirect and then
 * deliver a callback, move the clock or cancel by hand.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/Account/AuthFlowSupport.h"
#include "VelmoraCoreTests/Account/SignInHarness.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {
namespace accountManagerGoogleSignInTests {

using namespace std::chrono_literals;
using test::FakeMakerService;
using test::TaskProbe;

const char* const logCategory = "com.dantrel.AccountManager";
const Account newUser{.userID = QStringLiteral("user-1"),
                      .email = FakeMakerService::email,
                      .displayName = FakeMakerService::displayName};
// The text that delivering a callback returns when it is refused. An accepted callback returns no
// text, so nullopt and this string are the two outcomes the tests compare.
const QString rejected = QStringLiteral("The sign-in callback was not valid. Please try again.");

// Keeps the texts in order and drops the message types. A test that cares about the type reads
// messages() itself.
QStringList logLines(const dantrel::test::LogCapture& log) {
    QStringList lines;
    for (const auto& [type, text] : log.messages()) {
        lines.append(text);
    }
    return lines;
}

// Gives each test a harness and a record of the sessions its manager published. Tests that loop
// over cases build harnesses of their own, and those do not feed this record.
class AccountManagerGoogleSignInTest : public testing::Test {
protected:
    test::SignInHarness harness;
    // The session as it stood at each change signal, oldest first, so a comparison also shows the
    // steps in between and their order.
    QList<AccountSession> published;

    void SetUp() override {
        // The manager is also the context object, so the connection ends with it. The handler
        // reads the session when the signal arrives, because the signal brings no value that is
        // used here.
        QObject::connect(harness.manager.get(), &AccountManager::sessionChanged,
                         harness.manager.get(),
                         [this] { published.append(harness.manager->session()); });
    }

    // Signs in and waits for the attempt to end; whether it ended.
    bool signIn() {
        TaskProbe<std::optional<AccountManagerError>> attempt(harness.manager->signInWithGoogle());
        const bool ended = attempt.waitForEnd();
        // A refusal by the service also gives nullopt, so this does not prove a sign-in. Callers
        // check the session afterwards.
        EXPECT_EQ(attempt.value(), std::nullopt) << "never throws, nothing to tell";
        return ended;
    }
};

TEST_F(AccountManagerGoogleSignInTest, TheBrowserCallbackSignsInWithTheAttemptsOwnVerifier) {
    ASSERT_TRUE(signIn());

    // Exactly two changes are allowed: one when the attempt starts and one when the account is
    // known. A signedOut or repeated state in between would fail.
    EXPECT_EQ(published, (QList{AccountSession::signingIn(), AccountSession::signedIn(newUser)}));
    ASSERT_EQ(harness.opened.size(), 1);
    const QUrl start = harness.opened.front();
    EXPECT_EQ(start.path(), QStringLiteral("/v1/auth/native/start"));
    const auto starts = harness.service.starts();
    ASSERT_EQ(starts.size(), 1u);
    // The whole list of parameter names is compared, so adding a parameter to the start page has
    // to be matched here.
    EXPECT_EQ(starts[0].names, (std::vector<std::string>{"code_challenge", "code_challenge_method",
                                                         "device_id", "state"}));
    // S256 means that the page carries the base64url form of the verifier's SHA-256 hash. The
    // verifier itself stays in the app until the exchange.
    EXPECT_EQ(starts[0].query.at("code_challenge_method"), "S256");
    EXPECT_EQ(QString::fromStdString(starts[0].query.at("device_id")),
              AppPreferences(harness.defaults).dantrelDeviceID());
    EXPECT_EQ(starts[0].query.at("state").size(), 43u);

    // The service gave tokens only because S256(verifier) is the challenge.
    const auto exchanges = harness.service.requests("/v1/auth/token");
    ASSERT_EQ(exchanges.size(), 1u);
    const QJsonObject body = exchanges[0].json();
    EXPECT_EQ(body.value("code").toString(), QStringLiteral("code-1"));
    // PKCE allows a verifier of 43 to 128 characters, and 64 lies within that range.
    EXPECT_EQ(body.value("code_verifier").toString().size(), 64);
    // The challenge recomputed from the verifier sent at the exchange must equal the one sent with
    // the start page. This ties the two requests to one attempt.
    EXPECT_EQ(FakeMakerService::challengeOf(body.value("code_verifier").toString().toStdString()),
              QString::fromStdString(starts[0].query.at("code_challenge")));
    EXPECT_EQ(body.value("device_id").toString(),
              AppPreferences(harness.defaults).dantrelDeviceID());
    EXPECT_EQ(exchanges[0].header("Content-Type"), "application/json");
    // One callback arrived and was accepted, as nullopt stands for no refusal text.
    EXPECT_EQ(harness.callbackOutcomes, QList<std::optional<QString>>{std::nullopt});
    EXPECT_EQ(harness.storedRefreshToken(), QByteArray("refresh-1"));
    EXPECT_EQ(harness.accessToken(), QStringLiteral("access-1"));

    // The next attempt has a verifier and a state of its own.
    TaskProbe<void> signingOut(harness.manager->signOut());
    // Signing out has to come first, because a sign-in starts nothing unless the session is
    // signedOut.
    ASSERT_TRUE(signingOut.waitForEnd());
    ASSERT_TRUE(signIn());
    const auto again = harness.service.starts();
    ASSERT_EQ(again.size(), 2u);
    // With a repeated state, a callback left over from the first attempt would match the second
    // one.
    EXPECT_NE(again[1].query.at("state"), again[0].query.at("state"));
    EXPECT_NE(again[1].query.at("code_challenge"), again[0].query.at("code_challenge"));
    EXPECT_EQ(harness.manager->session(), AccountSession::signedIn(newUser));
}

TEST_F(AccountManagerGoogleSignInTest, AnEmptyErrorItemBeforeTheCodeIsIgnored) {
    // The callback has an error item with no value ahead of its code. Treating the mere presence
    // of that item as a failure would refuse a good sign-in.
    harness.service.setCallback(FakeMakerService::Callback::emptyErrorAndCode);
    ASSERT_TRUE(signIn());
    EXPECT_EQ(harness.manager->session(), AccountSession::signedIn(newUser));
}

TEST_F(AccountManagerGoogleSignInTest, EveryFailureEndsSignedOutWithOneLineAndNothingStored) {
    using Case = AccountManagerError::Case;
    const QString noBrowser = AccountManagerError::message(Case::browserUnavailable);
    // Each row names a fault, the start of its log line, the number of code exchanges and what the
    // caller is told. An exchange count of 0 means that the attempt failed before the code was
    // spent, and 1 means that it failed at the exchange or after it.
    const struct {
        const char* name;
        std::function<void(test::SignInHarness&)> arrange;
        QString logged;
        std::size_t exchanges;
        // What the user is told; the service's own refusals are only logged.
        std::optional<Case> told;
    } cases[] = {
        {"access denied",
         [](auto& h) { h.service.setCallback(FakeMakerService::Callback::accessDenied); },
         "Google sign-in failed: The sign-in service reported an error: access_denied", 0,
         std::nullopt},
        {"token refused", [](auto& h) { h.service.setTokenStatus(400); },
         "Google sign-in failed: Dantrel could not complete sign-in. Please try again.", 1,
         std::nullopt},
        {"token without a refresh token",
         [](auto& h) { h.service.setTokenRepliesWithoutRefreshToken(true); },
         "Google sign-in failed: ", 1, std::nullopt},
        {"account fetch fails", [](auto& h) { h.service.setSessionStatus(500); },
         "Google sign-in failed: Your account could not be loaded. Please try signing in again.", 1,
         std::nullopt},
        {"no browser starts", [](auto& h) { h.browserStarts = false; },
         "Google sign-in failed: " + noBrowser, 0, Case::browserUnavailable},
        {"the launcher finds no browser", [](auto& h) { h.launchFailsLater = true; },
         "Google sign-in failed: " + noBrowser, 0, Case::browserUnavailable},
    };
    for (const auto& testCase : cases) {
        // The fixture's harness is left alone and each row gets its own, so the request count
        // starts at zero and is compared without a baseline.
        test::SignInHarness h;
        testCase.arrange(h);
        const dantrel::test::LogCapture log(logCategory);
        TaskProbe<std::optional<AccountManagerError>> attempt(h.manager->signInWithGoogle());
        ASSERT_TRUE(attempt.waitForEnd()) << testCase.name << ": a failure ends at once";
        std::optional<AccountManagerError> told;
        // Unlike the Apple flow, this one hands its error back as a value. An exception would be a
        // change of contract, so it is checked separately from the case.
        EXPECT_NO_THROW(told = attempt.value()) << testCase.name;
        // Reduces the error to its case, with nullopt for no error, so that rows with and without
        // a told error share one comparison.
        EXPECT_EQ(told ? std::optional(told->errorCase()) : std::nullopt, testCase.told)
            << testCase.name;

        EXPECT_EQ(h.manager->session(), AccountSession::signedOut()) << testCase.name;
        const QStringList lines = logLines(log);
        ASSERT_EQ(lines.size(), 1) << testCase.name << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(testCase.logged)) << lines[0].toStdString();
        // When the account fetch fails the count is 1, as the code was exchanged first. When no
        // browser starts it is 0.
        EXPECT_EQ(h.service.requests("/v1/auth/token").size(), testCase.exchanges) << testCase.name;
        EXPECT_FALSE(h.sessionIsStored()) << testCase.name << ": the half-stored session goes";
        EXPECT_EQ(h.accessToken(), std::nullopt) << testCase.name;
    }
}

TEST_F(AccountManagerGoogleSignInTest, ACallbackWithAnotherOrNoStateIsRejectedAndTheAttemptWaits) {
    for (const auto callback :
         {FakeMakerService::Callback::wrongState, FakeMakerService::Callback::missingState}) {
        test::SignInHarness h;
        h.service.setCallback(callback);
        const dantrel::test::LogCapture log(logCategory);
        TaskProbe<std::optional<AccountManagerError>> attempt(h.manager->signInWithGoogle());
        // Waits for the callback's outcome and not for the attempt, because the attempt is meant
        // to stay open after a refusal.
        ASSERT_TRUE(
            dantrel::test::runEventLoopUntil([&] { return !h.callbackOutcomes.isEmpty(); }));

        EXPECT_EQ(h.callbackOutcomes.front(), rejected);
        // A refused callback must leave the attempt waiting. If it ended the attempt, a stray
        // callback could stop the user's sign-in before the real one arrives.
        EXPECT_FALSE(attempt.finished());
        EXPECT_EQ(h.manager->session(), AccountSession::signingIn());
        EXPECT_TRUE(h.service.requests("/v1/auth/token").empty()) << "a planted code is not spent";

        // The genuine callback still completes the same attempt, once.
        const QUrl genuine = h.service.genuineCallback();
        // The state matches this time, so the callback is accepted and the attempt goes on to the
        // exchange.
        EXPECT_EQ(h.deliver(genuine), std::nullopt);
        ASSERT_TRUE(attempt.waitForEnd());
        EXPECT_EQ(h.manager->session(), AccountSession::signedIn(newUser));
        // The first delivery used up the wait, so the same URL now meets no attempt. The token
        // request count below stays at 1, which shows that the code is not sent twice.
        EXPECT_EQ(h.deliver(genuine), rejected) << "one attempt, one outcome";
        EXPECT_EQ(h.manager->session(), AccountSession::signedIn(newUser));
        EXPECT_EQ(h.service.requests("/v1/auth/token").size(), 1u);

        const QString code = QUrlQuery(genuine).queryItemValue("code");
        const QString state = QUrlQuery(genuine).queryItemValue("state");
        // One line comes from the wrong or missing state and one from the repeated delivery. The
        // accepted callback in between logs nothing.
        EXPECT_EQ(logLines(log),
                  (QStringList{"Auth callback state does not match the sign-in in progress",
                               "Auth callback arrived with no in-flight sign-in: "
                               "dantrel://auth/callback"}));
        // The code and the state are credentials of the attempt, so the log shows the callback's
        // address without its query.
        for (const QString& line : logLines(log)) {
            EXPECT_FALSE(line.contains(code) || line.contains(state)) << line.toStdString();
        }
    }
}

TEST_F(AccountManagerGoogleSignInTest, WithoutAWaitingAttemptACallbackIsRejectedWithoutARequest) {
    const dantrel::test::LogCapture log(logCategory);
    // The query and the fragment are there to be cut. The log line checked below must end at the
    // path.
    const QUrl callback(QStringLiteral("dantrel://auth/callback?code=abc&state=xyz#fragment"));
    EXPECT_EQ(harness.deliver(callback), rejected);

    // Signed in, by the other flow: still no attempt waits.
    TaskProbe<void> apple(harness.manager->signInWithApple());
    ASSERT_TRUE(apple.waitForEnd());
    ASSERT_EQ(harness.manager->session(), AccountSession::signedIn(newUser));
    // The Apple sign-in made requests of its own, so the refused callback is measured against this
    // count and not against zero.
    const std::size_t requests = harness.service.requestCount();
    EXPECT_EQ(harness.deliver(callback), rejected);
    EXPECT_EQ(harness.service.requestCount(), requests);
    EXPECT_EQ(harness.manager->session(), AccountSession::signedIn(newUser));
    EXPECT_EQ(logLines(log).first(),
              "Auth callback arrived with no in-flight sign-in: dantrel://auth/callback");
    // One line for the callback while signed out and one for the callback while signed in, so both
    // take the same path.
    EXPECT_EQ(logLines(log).filter("no in-flight sign-in").size(), 2);
}

TEST_F(AccountManagerGoogleSignInTest, NoCallbackWithinFiveMinutesEndsTheAttempt) {
    // The page is opened but no callback comes back, which leaves the attempt in its wait.
    harness.followsRedirect = false;
    const dantrel::test::LogCapture log(logCategory);
    TaskProbe<std::optional<AccountManagerError>> attempt(harness.manager->signInWithGoogle());
    harness.clock.advance(4min + 59s);
    // Gives an alarm that fired too early the chance to end the attempt. Without this the check
    // below could pass just because nothing had run yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(attempt.finished());
    EXPECT_EQ(harness.manager->session(), AccountSession::signingIn());

    // 4 min 59 s plus this second makes exactly 5 minutes, so the limit itself already ends the
    // attempt.
    harness.clock.advance(1s);
    ASSERT_TRUE(attempt.waitForEnd());
    EXPECT_EQ(harness.manager->session(), AccountSession::signedOut());
    ASSERT_TRUE(attempt.value().has_value()) << "the user is told";
    EXPECT_EQ(attempt.value()->errorCase(), AccountManagerError::Case::signInTimedOut);
    EXPECT_EQ(attempt.value()->description(),
              QStringLiteral("The Google sign-in did not finish within 5 minutes and was "
                             "stopped. Please try again."));
    EXPECT_EQ(logLines(log),
              QStringList{"Google sign-in failed: " + attempt.value()->description()});
    // The page is only visited now: its callback comes too late.
    FakeMakerService::redirectOf(harness.opened.front());
    EXPECT_EQ(harness.deliver(harness.service.genuineCallback()), rejected) << "too late";
    // The late callback is refused before the exchange, so its code is never sent.
    EXPECT_TRUE(harness.service.requests("/v1/auth/token").empty());
}

TEST_F(AccountManagerGoogleSignInTest, CancellingTheWaitEndsTheAttemptQuietlyAndForGood) {
    harness.followsRedirect = false;
    const dantrel::test::LogCapture log(logCategory);
    TaskProbe<std::optional<AccountManagerError>> attempt(harness.manager->signInWithGoogle());
    // This holds right after the call, with no wait in between, so a cancel button can rely on it
    // as soon as the attempt has started.
    ASSERT_TRUE(harness.manager->isWaitingForBrowser());
    harness.manager->cancelGoogleSignIn();
    EXPECT_FALSE(harness.manager->isWaitingForBrowser());
    ASSERT_TRUE(attempt.waitForEnd()) << "no need to wait for the limit";
    EXPECT_EQ(attempt.value(), std::nullopt) << "a cancellation is no failure to tell";
    EXPECT_EQ(harness.manager->session(), AccountSession::signedOut());
    // The attempt goes straight from signingIn back to signedOut, with no further state for the
    // cancellation.
    EXPECT_EQ(published, (QList{AccountSession::signingIn(), AccountSession::signedOut()}));
    EXPECT_EQ(logLines(log), QStringList{"Google sign-in cancelled by user"});
    // A cancellation is the user's choice, so it is logged at debug level.
    EXPECT_EQ(log.messages().front().first, QtDebugMsg);
    EXPECT_EQ(harness.clock.pendingAlarmCount(), 0u) << "the limit's alarm is gone too";

    // The page, finished afterwards, signs nobody in.
    FakeMakerService::redirectOf(harness.opened.front());
    EXPECT_EQ(harness.deliver(harness.service.genuineCallback()), rejected);
    EXPECT_TRUE(harness.service.requests("/v1/auth/token").empty());
    EXPECT_EQ(harness.manager->session(), AccountSession::signedOut());

    // Nothing waits now: cancelling does nothing, and the next attempt runs.
    harness.manager->cancelGoogleSignIn();
    harness.followsRedirect = true;
    // The cancel call made while nothing waited must leave no trace. If it were remembered, it
    // would end this new attempt.
    ASSERT_TRUE(signIn());
    EXPECT_EQ(harness.manager->session(), AccountSession::signedIn(newUser));
    harness.manager->cancelGoogleSignIn();
    // Cancelling touches a waiting attempt and nothing else, so a user who is already signed in
    // stays signed in.
    EXPECT_EQ(harness.manager->session(), AccountSession::signedIn(newUser));
}

TEST_F(AccountManagerGoogleSignInTest, ASignInStartsOnlyWhenSignedOut) {
    ASSERT_TRUE(signIn());
    const std::size_t requests = harness.service.requestCount();
    // The second call returns normally without starting anything. The page count and the request
    // count show that.
    ASSERT_TRUE(signIn());
    EXPECT_EQ(harness.opened.size(), 1) << "no second browser page";
    EXPECT_EQ(harness.service.requestCount(), requests);

    // While one attempt waits, a second call starts nothing either.
    test::SignInHarness waiting;
    // A separate harness is needed here, as the fixture's manager is already signed in and could
    // not be brought into the wait.
    waiting.followsRedirect = false;
    TaskProbe<std::optional<AccountManagerError>> first(waiting.manager->signInWithGoogle());
    TaskProbe<std::optional<AccountManagerError>> second(waiting.manager->signInWithGoogle());
    // The second call ends at once and does not join the first one's wait.
    ASSERT_TRUE(second.waitForEnd());
    EXPECT_EQ(waiting.opened.size(), 1);
    EXPECT_FALSE(first.finished());
    // Lets the first attempt run out, so that it has ended before the probes and the harness are
    // destroyed.
    waiting.clock.advance(AccountManager::googleCallbackTimeout);
    ASSERT_TRUE(first.waitForEnd());
}

} // namespace accountManagerGoogleSignInTests
} // namespace
} // namespace velmora
