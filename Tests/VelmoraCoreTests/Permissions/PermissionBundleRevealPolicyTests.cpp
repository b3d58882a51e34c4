/*
 * Checks which program paths are offered for revealing: the running copy, and the installed copy
 * if it is another one.
 */
#include "VelmoraCore/Permissions/PermissionBundleRevealPolicy.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace Policy = PermissionBundleRevealPolicy;

TEST(PermissionBundleRevealPolicyTests, RevealsTheRunningCopyStandardised) {
    EXPECT_EQ(Policy::activeBundlePathToReveal("/home/ada/build/./bin/../dantrel"),
              "/home/ada/build/dantrel");
}

TEST(PermissionBundleRevealPolicyTests, OffersTheInstalledCopyOnlyWhenItExistsAndDiffers) {
    EXPECT_EQ(
        Policy::alternateStableBundlePath("/home/ada/build/dantrel", "/usr/bin//dantrel", true),
        QStringLiteral("/usr/bin/dantrel"));
    EXPECT_EQ(
        Policy::alternateStableBundlePath("/home/ada/build/dantrel", "/usr/bin/dantrel", false),
        std::nullopt);
    // Cleaned up, both paths are /usr/bin/dantrel, so there is no second copy to offer although
    // the installed one exists.
    EXPECT_EQ(
        Policy::alternateStableBundlePath("/usr/bin/../bin/dantrel", "/usr/bin/dantrel", true),
        std::nullopt);
}

} // namespace
} // namespace velmora
