/*
 * Pins down the pure steps of the browser sign-in: making a PKCE verifier and its challenge,
 * building the start address with a state, and reading the callback address back. Random output is
 * checked by length, character set and freshness, while the challenge is also held against a fixed
 * pair. The last test covers when a token counts as due for refresh.
 */
#include "VelmoraCore/Account/AuthFlowSupport.h"
#include "VelmoraCore/Account/TokenLifetime.h"

#include <QSet>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;

TEST(AuthFlowSupportTests, VerifierLengthIsClampedAndUsesOnlyUnreservedCharacters) {
    const QString allowed = QString::fromLatin1(AuthFlowSupport::codeVerifierCharacters);
    ASSERT_EQ(allowed.size(), 66);
    // PKCE allows verifiers of 43 to 128 characters, so a request for 10 is raised to 43 and one
    // for 500 lowered to 128.
    const std::pair<int, int> lengths[] = {{10, 43}, {43, 43}, {64, 64}, {128, 128}, {500, 128}};
    for (const auto& [requested, expected] : lengths) {
        const QString verifier = AuthFlowSupport::generateCodeVerifier(requested);
        EXPECT_EQ(verifier.size(), expected) << requested;
        for (const QChar character : verifier) {
            EXPECT_TRUE(allowed.contains(character)) << verifier.toStdString();
        }
    }
}

TEST(AuthFlowSupportTests, VerifiersDrawOnTheWholeSetAndDoNotRepeat) {
    QSet<QChar> seen;
    QSet<QString> verifiers;
    // 40 verifiers of 128 characters each give the 5120 draws counted below.
    for (int round = 0; round < 40; ++round) {
        const QString verifier = AuthFlowSupport::generateCodeVerifier(128);
        verifiers.insert(verifier);
        for (const QChar character : verifier) {
            seen.insert(character);
        }
    }
    EXPECT_EQ(verifiers.size(), 40);
    // 5120 draws miss one of 66 characters with a chance of about 1e-32.
    EXPECT_EQ(seen.size(), 66);
}

TEST(AuthFlowSupportTests, ChallengeMatchesTheS256ExampleOfTheStandard) {
    EXPECT_EQ(AuthFlowSupport::codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // A single digest may happen to encode without the characters that differ between the base64
    // alphabets, so several random verifiers are tried.
    for (int round = 0; round < 20; ++round) {
        const QString challenge =
            AuthFlowSupport::codeChallenge(AuthFlowSupport::generateCodeVerifier(64));
        // A SHA-256 digest has 256 bits; at 6 bits a character that takes 43 characters once the
        // padding is dropped.
        EXPECT_EQ(challenge.size(), 43);
        EXPECT_FALSE(challenge.contains('+') || challenge.contains('/') || challenge.contains('='));
    }
}

TEST(AuthFlowSupportTests, StartAddressCarriesExactlyTheThreeQueryItems) {
    // A trailing slash on the base must not change the path, for instance by doubling the slash.
    for (const char* base : {"https://api.example.com", "https://api.example.com/"}) {
        // The ampersand in the device value has to be escaped: left raw, it would split off a
        // fourth item named x.
        const QUrl url = AuthFlowSupport::authorizationStartURL(QUrl(base), "chal", "device 1&x");
        EXPECT_EQ(url.path(), "/v1/auth/native/start") << base;
        const QUrlQuery query(url);
        EXPECT_EQ(query.queryItems(QUrl::FullyDecoded),
                  (QList<std::pair<QString, QString>>{{"code_challenge", "chal"},
                                                      {"code_challenge_method", "S256"},
                                                      {"device_id", "device 1&x"}}));
    }
}

TEST(AuthFlowSupportTests, StatesAreFreshAndTravelAsTheLastItemAndBack) {
    const QString state = AuthFlowSupport::generateState();
    EXPECT_EQ(state.size(), 43);
    EXPECT_NE(AuthFlowSupport::generateState(), state);
    const QUrl start = AuthFlowSupport::appendingState(
        AuthFlowSupport::authorizationStartURL(QUrl("https://api.example.com/"), "chal", "d"),
        state);
    EXPECT_EQ(QUrlQuery(start).queryItems(QUrl::FullyDecoded).last(),
              (std::pair<QString, QString>{"state", state}));
    EXPECT_EQ(AuthFlowSupport::callbackState(QUrl("dantrel://auth/callback?code=a&state=" + state)),
              state);
    // A state that is present but empty gives an empty string, and a missing one gives nullopt, so
    // a caller can tell the two apart.
    EXPECT_EQ(AuthFlowSupport::callbackState(QUrl("dantrel://auth/callback?state=")), QString());
    EXPECT_EQ(AuthFlowSupport::callbackState(QUrl("dantrel://auth/callback?code=a")), std::nullopt);
}

TEST(AuthFlowSupportTests, CallbackParsing) {
    using Error = AuthCallbackError;
    // The cases also fix which result wins. A non-empty error beats a code, while an empty error
    // is ignored. The address with neither scheme nor host reports the scheme, and a wrong path
    // under the right host is reported as wrongHost too.
    const struct {
        const char* url;
        std::variant<QString, Error> expected;
    } cases[] = {
        {"dantrel://auth/callback?code=abc", QString("abc")},
        {"dantrel://auth/callback?error=access_denied&code=abc",
         Error::serverError("access_denied")},
        {"dantrel://auth/callback?error=&code=abc", QString("abc")},
        {"dantrel://auth/callback", Error::missingCode()},
        {"dantrel://auth/callback?code=", Error::missingCode()},
        {"dantrel://auth/callback?state=1", Error::missingCode()},
        {"dantrel://login/callback?code=abc", Error::wrongHost()},
        {"dantrel://auth/done?code=abc", Error::wrongHost()},
        {"dantrel:/callback?code=abc", Error::wrongHost()},
        {"other://auth/callback?code=abc", Error::wrongScheme()},
        {"/callback?code=abc", Error::wrongScheme()},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(AuthFlowSupport::parseCallback(QUrl(testCase.url), "dantrel"), testCase.expected)
            << testCase.url;
    }
}

TEST(TokenLifetimeTests, RefreshIsDueFromTheMarginOn) {
    const ContinuousClock::Instant now{1h};
    // The margin is inclusive: with 30 seconds left and a margin of 30 a refresh is due, with 31
    // it is not. A token that has already expired is due as well.
    EXPECT_TRUE(TokenLifetime::needsRefresh(now + 30s, now, 30s));
    EXPECT_FALSE(TokenLifetime::needsRefresh(now + 31s, now, 30s));
    EXPECT_TRUE(TokenLifetime::needsRefresh(now - 1s, now, 30s));
}

} // namespace
} // namespace velmora
