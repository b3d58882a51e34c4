/*
 * Runs the Apple sign-in against a scripted authorization sheet and a fake account service, and
 * checks what the user, the log, the keychain and the service each see. A test sets the sheet's
 * answer or the service's replies on a harness, starts the attempt through signInWithApple and
 * then reads the session and the recorded requests. Control goes from nonce to sheet, to token
 * exchange, to account fetch, and the failure table breaks that chain at successive steps. The
 * harness has to be arranged before the attempt starts, because the answers are used while it
 * runs.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/Account/AppleAuthorizationError.h"
#include "VelmoraCore/Account/AppleSignInNonce.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCoreTests/Account/SignInHarness.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {
namespace accountManagerAppleSignInTests {

using test::FakeMakerService;
using test::TaskProbe;
using Case = AccountManagerError::Case;

const char* const logCategory = "com.dantrel.AccountManager";
// The account a successful sign-in must end with. Its email and display name are the fake
// service's own constants, so an equal session shows that the fetched account was taken over.
const Account newUser{.userID = QStringLiteral("user-1"),
                      .email = FakeMakerService::email,
                      .displayName = FakeMakerService::displayName};

// Runs the Apple sign-in to its end: none when it returned, else the case it
// threw.
std::optional<Case> signInWithApple(test::SignInHarness& harness) {
    TaskProbe<void> attempt(harness.manager->signInWithApple());
    EXPECT_TRUE(attempt.waitForEnd());
    try {
        // Reading the value rethrows what the task threw. An exception of another type is not
        // caught here, so it fails the calling test instead of passing as a case.
        attempt.value();
        return std::nullopt;
    } catch (const AccountManagerError& error) {
        return error.errorCase();
    }
}

// Builds the error the sheet answers with. The code alone decides the outcome: the canceled code
// becomes a normal return, while 1000 becomes appleAuthorizationFailed with this text in the log.
std::exception_ptr authorizationError(int code) {
    return std::make_exception_ptr(
        PlatformError(AppleAuthorizationError::domain, code, QStringLiteral("sheet said no")));
}

TEST(AccountManagerAppleSignInTests, TheSheetsTokenIsExchangedWithTheRawNonceAndSignsIn) {
    test::SignInHarness harness;
    EXPECT_EQ(signInWithApple(harness), std::nullopt);

    EXPECT_EQ(harness.manager->session(), AccountSession::signedIn(newUser));
    ASSERT_EQ(harness.apple->requests.size(), 1u);
    const AppleAuthorizationRequest& request = harness.apple->requests.front();
    EXPECT_EQ(request.requestedScopes,
              (std::vector{AppleAuthorizationScope::email, AppleAuthorizationScope::fullName}));
    // The sheet gets the hash and the exchange below gets the raw nonce, so the service can hash
    // what it receives and compare it with the nonce in the identity token. Swapping the two would
    // break that comparison.
    EXPECT_EQ(request.nonce, AppleSignInNonce::hash(harness.nonce));
    const auto exchanges = harness.service.requests("/v1/auth/apple/native");
    ASSERT_EQ(exchanges.size(), 1u);
    const QJsonObject body = exchanges[0].json();
    EXPECT_EQ(body.value("identity_token").toString(), QStringLiteral("apple-identity-token"));
    EXPECT_EQ(body.value("nonce").toString(), harness.nonce);
    EXPECT_EQ(body.value("device_id").toString(),
              AppPreferences(harness.defaults).dantrelDeviceID());
    EXPECT_EQ(body.value("name").toString(), QStringLiteral("Ada Lovelace"));
    // No access token exists before the exchange, so the request must go out without a bearer.
    EXPECT_EQ(exchanges[0].header("Authorization"), std::nullopt);
    EXPECT_EQ(exchanges[0].header("Accept"), "application/json");
    EXPECT_EQ(harness.storedRefreshToken(), QByteArray("refresh-1"));
}

TEST(AccountManagerAppleSignInTests, ANameOfBlanksOrNoneLeavesTheNameOut) {
    // Two inputs must give the same result: no name at all, and a name whose parts are just spaces
    // and a line break, which has nothing left once trimmed.
    for (const std::optional<PersonNameComponents>& name :
         {std::optional<PersonNameComponents>(),
          std::optional(PersonNameComponents{.givenName = QStringLiteral("  "),
          .familyName = QStringLiteral("\n")})}) {
        test::SignInHarness harness;
        harness.apple->answer = AppleAuthorizationCredential{
            .identityToken = QByteArray("apple-identity-token"), .fullName = name};
        EXPECT_EQ(signInWithApple(harness), std::nullopt);
        // This looks for the key itself, so sending an empty string as the name would fail too.
        EXPECT_FALSE(
            harness.service.requests("/v1/auth/apple/native").at(0).json().contains("name"));
    }
}

TEST(AccountManagerAppleSignInTests, TheUsersCancellationIsANormalReturn) {
    test::SignInHarness harness;
    harness.apple->answer = authorizationError(AppleAuthorizationError::canceled);
    const dantrel::test::LogCapture log(logCategory);
    EXPECT_EQ(signInWithApple(harness), std::nullopt);
    EXPECT_EQ(harness.manager->session(), AccountSession::signedOut());
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0],
              std::pair(QtDebugMsg, QStringLiteral("Apple sign-in cancelled by user")));
    // Cancelling ends the attempt at the sheet, before the exchange, so the service hears nothing.
    EXPECT_EQ(harness.service.requestCount(), 0u);
}

TEST(AccountManagerAppleSignInTests, EveryFailureThrowsItsCaseAndEndsSignedOut) {
    // Each row breaks one step, in the order in which the steps run. The logged text is compared
    // as a prefix, so rows ending in a colon leave the underlying detail open.
    const struct {
        const char* name;
        std::function<void(test::SignInHarness&)> arrange;
        Case thrown;
        QString logged;
    } cases[] = {
        {"empty nonce", [](auto& h) { h.nonce.clear(); }, Case::appleNonceGenerationFailed,
         "Apple nonce generation failed: The nonce generator returned an empty nonce."},
        {"another authorization error", [](auto& h) { h.apple->answer = authorizationError(1000); },
         Case::appleAuthorizationFailed, "Apple authorization failed: sheet said no"},
        {"no identity token", [](auto& h) { h.apple->answer = AppleAuthorizationCredential{}; },
         Case::appleIdentityTokenMissing, "Apple authorization returned no UTF-8 identity token"},
        {"identity token not UTF-8",
         [](auto& h) {
             // The bytes FF and FE cannot occur in UTF-8. The token is present but undecodable,
             // which has to end in the same case as a missing one.
             h.apple->answer = AppleAuthorizationCredential{.identityToken = QByteArray("\xff\xfe"),
                                                            .fullName = std::nullopt};
         },
         Case::appleIdentityTokenMissing, "Apple authorization returned no UTF-8 identity token"},
        {"exchange refused", [](auto& h) { h.service.setAppleStatus(401); },
         Case::tokenExchangeFailed, "Apple token exchange failed: "},
        {"exchange without a refresh token",
         [](auto& h) { h.service.setTokenRepliesWithoutRefreshToken(true); },
         Case::tokenExchangeFailed, "Apple token exchange failed: "},
        {"account fetch fails", [](auto& h) { h.service.setSessionStatus(500); },
         Case::accountFetchFailed, "Apple account completion failed: "},
    };
    for (const auto& testCase : cases) {
        // A fresh harness per row keeps one row's tokens, requests and settings out of the next.
        test::SignInHarness h;
        testCase.arrange(h);
        const dantrel::test::LogCapture log(logCategory);
        EXPECT_EQ(signInWithApple(h), testCase.thrown) << testCase.name;
        EXPECT_EQ(h.manager->session(), AccountSession::signedOut()) << testCase.name;
        ASSERT_EQ(log.messages().size(), 1) << testCase.name;
        EXPECT_TRUE(log.messages()[0].second.startsWith(testCase.logged))
            << log.messages()[0].second.toStdString();
        // This matters most for the failed account fetch, where the exchange has already delivered
        // tokens that must be gone again when the attempt ends.
        EXPECT_FALSE(h.sessionIsStored()) << testCase.name;
        EXPECT_EQ(h.accessToken(), std::nullopt) << testCase.name;
    }
    // The empty nonce is run once more, because the table does not look at the sheet's requests.
    test::SignInHarness noNonce;
    noNonce.nonce.clear();
    signInWithApple(noNonce);
    EXPECT_TRUE(noNonce.apple->requests.empty()) << "no sheet without a nonce";
}

TEST(AccountManagerAppleSignInTests, OnLinuxTheSystemSheetFailsAndIsNeverACancellation) {
    test::SignInHarness harness;
    // This manager shares the harness's keychain, preferences and service but is given no fake
    // sheet, so the platform's own authorization is what runs.
    AccountManager manager(AccountKeychainStore(harness.keychain.client()),
                           AppPreferences(harness.defaults), harness.transport, harness.clock,
                           harness.service.baseURL());
    TaskProbe<void> attempt(manager.signInWithApple());
    ASSERT_TRUE(attempt.waitForEnd());
    try {
        attempt.value();
        FAIL() << "the sign-in returned";
    } catch (const AccountManagerError& error) {
        // A cancellation would have returned normally and reached the FAIL above. This text is the
        // one for appleAuthorizationFailed.
        EXPECT_STREQ(error.what(), "Apple could not complete authorization. Please try again.");
    }
    EXPECT_EQ(manager.session(), AccountSession::signedOut());
    EXPECT_EQ(harness.service.requestCount(), 0u);
}

TEST(AccountManagerAppleSignInTests, ASecondSignInWhileNotSignedOutStartsNothing) {
    test::SignInHarness harness;
    ASSERT_EQ(signInWithApple(harness), std::nullopt);
    // A refused start also returns normally, so this result looks just like a success. The sheet's
    // request count below tells them apart.
    EXPECT_EQ(signInWithApple(harness), std::nullopt);
    EXPECT_EQ(harness.apple->requests.size(), 1u);
}

} // namespace accountManagerAppleSignInTests
} // namespace
} // namespace velmora
