#include "VelmoraCore/AppProfile/AppReopenPolicy.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AppReopenPolicyTests, OpensTheMainWindowOnlyWhenNothingIsVisible) {
    for (int visibility = 0; visibility < 8; ++visibility) {
        const bool main = (visibility & 1) != 0;
        const bool settings = (visibility & 2) != 0;
        const bool onboarding = (visibility & 4) != 0;
        const auto expected =
            visibility == 0 ? AppReopenAction::showMainWindow : AppReopenAction::keepCurrentWindows;
        EXPECT_EQ(AppReopenPolicy::action(main, settings, onboarding), expected)
            << "main " << main << ", settings " << settings << ", onboarding " << onboarding;
    }
}

} // namespace
} // namespace velmora
