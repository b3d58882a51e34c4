/*
 * Checks that the main window is centred on the onboarding frame, or not placed at all without
 * such a frame or with an autosaved one.
 */
#include "VelmoraCore/Presentation/Navigation/MainWindowFramePlacementPolicy.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(MainWindowFramePlacementPolicyTests, CentresOnOnboardingUnlessAFrameWasAutosaved) {
    const QRectF onboarding(100, 50, 800, 600);
    EXPECT_EQ(MainWindowFramePlacementPolicy::centerPoint(onboarding, false), QPointF(500, 350));
    EXPECT_EQ(MainWindowFramePlacementPolicy::centerPoint(onboarding, true), std::nullopt);
    EXPECT_EQ(MainWindowFramePlacementPolicy::centerPoint(std::nullopt, false), std::nullopt);
    // Negative coordinates need no special case: -1440 + 720 / 2 = -1080.
    EXPECT_EQ(MainWindowFramePlacementPolicy::centerPoint(QRectF(-1440, 0, 720, 450), false),
              QPointF(-1080, 225));
}

} // namespace
} // namespace velmora
