/*
 * Derives the launch flags from the stored preferences and the presence of a system tray. An
 * onboarded user with the icon on, openMainWindowOnLaunch() off and no tray gets the main window,
 * and the icon flag stays true.
 */
#include "LaunchBehavior.h"

#include "VelmoraCore/Onboarding/OnboardingSetup.h"

namespace velmora {

LaunchBehavior LaunchBehavior::fromPreferences(const AppPreferences& preferences,
                                               bool systemTrayAvailable) {
    const bool onboarded =
        preferences.hasCompletedOnboarding() &&
        preferences.onboardedProductSeries() == QString(OnboardingSetup::currentProductSeries);
    return LaunchBehavior{
        .shouldShowOnboarding = !onboarded,
        .shouldCreateMainWindow =
            onboarded && (preferences.openMainWindowOnLaunch() ||
                          (preferences.showMenuBarIcon() && !systemTrayAvailable)),
        .shouldCreateMenuBarIcon = preferences.showMenuBarIcon(),
    };
}

} // namespace velmora
