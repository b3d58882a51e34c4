#pragma once

#include "VelmoraCore/Configuration/Preferences/AppPreferences.h"

namespace velmora {

// What the application shows when it has finished launching.
struct LaunchBehavior {
    bool shouldShowOnboarding = false;
    bool shouldCreateMainWindow = false;
    bool shouldCreateMenuBarIcon = false;

    bool operator==(const LaunchBehavior&) const = default;

    // Onboarding counts as done only when it was completed for the current
    // product series; until then it is shown instead of the main window. The
    // menu-bar item follows its setting either way.
    static LaunchBehavior fromPreferences(const AppPreferences& preferences);
};

} // namespace velmora
