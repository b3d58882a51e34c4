/*
 * Checks the release configuration test that reports a missing client identifier, and a few fixed
 * service values. One function turns an identifier into a list of missing field names, and the
 * assertion writes that list to the log for a direct build. The log tests read the result through
 * a capture on one logging category, which has to exist before the assertion is called.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/Configuration/AppProfile/DantrelEnvironment.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::LogCapture;

TEST(DantrelEnvironmentTests, BlankClientIdentifierIsMissing) {
    // An identifier made only of spaces, tabs or line breaks is as good as none, while blanks
    // around a real value do no harm.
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
    // Stops the test here if nothing was logged, because front() on an empty list is undefined.
    ASSERT_EQ(capture.messages().size(), 1);
    EXPECT_EQ(capture.messages().front().first, QtCriticalMsg);
    EXPECT_EQ(capture.messages().front().second,
              "Direct release build missing Dantrel configuration: googleOAuthClientID");
}

TEST(DantrelEnvironmentTests, CompleteOrAppStoreBuildsLogNothing) {
    const LogCapture capture(QStringLiteral("com.dantrel.DantrelEnvironment"));
    DantrelEnvironment::assertReleaseConfiguration(AppDistributionChannel::direct,
                                                   QStringLiteral("123-abc.apps.example.com"));
    // The identifier is missing here as well, so it is the channel that keeps the log empty.
    DantrelEnvironment::assertReleaseConfiguration(AppDistributionChannel::appStore, QString());
    EXPECT_TRUE(capture.messages().isEmpty());
}

TEST(DantrelEnvironmentTests, ServiceAddressesAreHttpsAndNoAnalyticsKeyIsBuiltIn) {
    EXPECT_EQ(DantrelEnvironment::apiBaseURL().scheme(), "https");
    EXPECT_EQ(DantrelEnvironment::analyticsHost().scheme(), "https");
    EXPECT_EQ(DantrelEnvironment::oauthCallbackScheme, "dantrel");
    EXPECT_TRUE(DantrelEnvironment::analyticsProjectKey().isEmpty());
}

} // namespace
} // namespace velmora
