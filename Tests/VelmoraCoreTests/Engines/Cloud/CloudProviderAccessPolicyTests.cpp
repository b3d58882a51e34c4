/*
 * Checks for each provider in allCloudProviders that canSelectCloud accepts one pair of flags,
 * local-only mode off with a key present, and refuses the other three, so neither condition is
 * enough alone.
 */
#include "VelmoraCore/Engines/Cloud/CloudProviderAccessPolicy.h"
#include "VelmoraCore/Providers/CloudProvider.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(CloudProviderAccessPolicyTests, CloudNeedsAKeyAndLocalOnlyModeOff) {
    for (const CloudProvider provider : allCloudProviders) {
        EXPECT_TRUE(CloudProviderAccessPolicy::canSelectCloud(provider, false, true));
        EXPECT_FALSE(CloudProviderAccessPolicy::canSelectCloud(provider, true, true));
        EXPECT_FALSE(CloudProviderAccessPolicy::canSelectCloud(provider, false, false));
        EXPECT_FALSE(CloudProviderAccessPolicy::canSelectCloud(provider, true, false));
    }
}

} // namespace
} // namespace velmora
