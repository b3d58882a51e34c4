#include "Support/LogCapture.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "VelmoraCore/AppProfile/DantrelEnvironment.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::LogCapture;

TEST(DantrelEnvironmentTests, BlankClientIdentifierIsMissing) {
    const std::pair<QString, QStringList> cases[] = {
        {"", {"googleOAuthClientID"}},          {"   ", {"googleOAuthClientID"}},
        {" \n\t\r\n", {"googleOAuthClientID"}}, {"123-abc.apps.example.com", {}},
        {"  123-abc.apps.example.com\n", {}},
    };
    for (const auto& [identifier, expected] : cases) {
        EXPECT_EQ(DantrelEnvironment::releaseConfigurationMissingFields(identifier), expected)
            << identifier.toStdString();
    }
}

TEST(DantrelEnvironmentTests, DirectBuildLogsMissingFieldsAsCritical) {
    const LogCapture capture(QStringLiteral("com.dantrel.DantrelEnvironment"));
    DantrelEnvironment::assertReleaseConfiguration(AppDistributionChannel::direct,
                                                   QStringLiteral("   "));
    ASSERT_EQ(capture.messages().size(), 1);
    EXPECT_EQ(capture.messages().front().first, QtCriticalMsg);
    EXPECT_EQ(capture.messages().front().second,
              "Direct release build missing Dantrel configuration: googleOAuthClientID");
}

TEST(DantrelEnvironmentTests, CompleteOrAppStoreBuildsLogNothing) {
    const LogCapture capture(QStringLiteral("com.dantrel.DantrelEnvironment"));
    DantrelEnvironment::assertReleaseConfiguration(AppDistributionChannel::direct,
                                                   QStringLiteral("123-abc.apps.example.com"));
    DantrelEnvironment::assertReleaseConfiguration(AppDistributionChannel::appStore, QString());
    EXPECT_TRUE(capture.messages().isEmpty());
}

TEST(DantrelEnvironmentTests, ServiceAddressCanBeOverriddenOnlyWithASafeAddress) {
    const QUrl built = [] {
        const dantrel::test::ScopedEnvironmentVariable unset(DantrelEnvironment::apiBaseURLVariable,
                                                             std::nullopt);
        return DantrelEnvironment::apiBaseURL();
    }();
    const std::pair<const char*, bool> cases[] = {
        {"https://staging.example.com/api/", true},
        {"http://127.0.0.1:8080", true},
        {"http://localhost:8080", true},
        {"http://[::1]:8080", true},
        {"http://staging.example.com", false},
        {"http://127.0.0.1.example.com", false},
        {"https://user:pw@staging.example.com", false},
        {"ftp://127.0.0.1", false},
        {"not a url", false},
    };
    for (const auto& [address, accepted] : cases) {
        const dantrel::test::ScopedEnvironmentVariable variable(
            DantrelEnvironment::apiBaseURLVariable, address);
        const LogCapture log(QStringLiteral("com.dantrel.DantrelEnvironment"));
        EXPECT_EQ(DantrelEnvironment::apiBaseURL(), accepted ? QUrl(address) : built) << address;
        EXPECT_EQ(log.messages().size(), accepted ? 0 : 1) << address;
    }
}

TEST(DantrelEnvironmentTests, ServiceAddressesAreHttpsAndNoAnalyticsKeyIsBuiltIn) {
    const dantrel::test::ScopedEnvironmentVariable unset(DantrelEnvironment::apiBaseURLVariable,
                                                         std::nullopt);
    EXPECT_EQ(DantrelEnvironment::apiBaseURL().scheme(), "https");
    EXPECT_EQ(DantrelEnvironment::analyticsHost().scheme(), "https");
    EXPECT_EQ(DantrelEnvironment::oauthCallbackScheme, "dantrel");
    EXPECT_TRUE(DantrelEnvironment::analyticsProjectKey().isEmpty());
}

} // namespace
} // namespace velmora
