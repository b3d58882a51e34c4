/*
 * Checks that AppDistributionTarget, which takes no channel argument, answers as the direct
 * channel does. Most expectations are derived from the channel functions, so they follow changes
 * to the capability table; the rest are fixed values.
 */
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AppDistributionTargetTests, ThisBuildIsTheDirectChannel) {
    EXPECT_EQ(AppDistributionTarget::channelName(), "direct");
    for (const auto capability : allAppDistributionCapabilities) {
        SCOPED_TRACE(toRawValue(capability).toStdString());
        // The unqualified supports and unavailableMessage are the free functions that take a
        // channel.
        EXPECT_EQ(AppDistributionTarget::supports(capability),
                  supports(AppDistributionChannel::direct, capability));
        EXPECT_EQ(AppDistributionTarget::unavailableMessage(capability),
                  unavailableMessage(AppDistributionChannel::direct, capability));
    }
    EXPECT_TRUE(AppDistributionTarget::supportsAutoPaste());
    EXPECT_TRUE(AppDistributionTarget::supportsPerAppRules());
    EXPECT_TRUE(AppDistributionTarget::supportsAgentMode());
    EXPECT_TRUE(AppDistributionTarget::supportsCGEventTap());
}

// urlAutomation has a message too, but only for the channel that lacks it, so the direct build
// returns nullopt.
TEST(AppDistributionTargetTests, DirectBuildExplainsOnlySignInWithApple) {
    EXPECT_EQ(AppDistributionTarget::unavailableMessage(AppDistributionCapability::appleSignIn),
              "Sign in with Apple is available in the App Store build.");
    EXPECT_EQ(AppDistributionTarget::unavailableMessage(AppDistributionCapability::urlAutomation),
              std::nullopt);
    EXPECT_TRUE(
        AppDistributionTarget::supports(AppDistributionCapability::hostedCloudTranscription));
}

} // namespace
} // namespace velmora
