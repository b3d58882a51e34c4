/*
 * Derives the launch choices from the stored preferences without changing them.
 */
#include "LaunchBehavior.h"

#include "OnboardingSetup.h"

namespace velmora {

LaunchBehavior LaunchBehavior::fromPreferences(const AppPreferences& preferences) {
    // A completed flag with another series still counts as not onboarded. Onboarding and the main
    // window are therefore never both requested.
    const bool onboarded =
        preferences.hasCompletedOnboarding() &&
        preferences.onboardedProductSeries() == QString(OnboardingSetup::currentProductSeries);
    return LaunchBehavior{
        .shouldShowOnboarding = !onboarded,
        .shouldCreateMainWindow = onboarded && preferences.openMainWindowOnLaunch(),
        .shouldCreateMenuBarIcon = preferences.showMenuBarIcon(),
    };
}

} // namespace velmora
