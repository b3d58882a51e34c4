#pragma once

#include "VelmoraCore/Preferences/AppPreferences.h"

namespace velmora {

// What the application shows when it has finished launching.
struct LaunchBehavior {
    bool shouldShowOnboarding = false;
    bool shouldCreateMainWindow = false;
    bool shouldCreateMenuBarIcon = false;

    bool operator==(const LaunchBehavior&) const = default;

    // Onboarding counts as done only when it was completed for the current
    // product series; until then it is shown instead of the main window. The
    // tray icon follows its setting either way. Without a system tray to show
    // the icon in, the main window opens even when it is not wanted at
    // launch, so the program is never running out of reach; a user who
    // turned the tray icon off keeps the launch they chose.
    static LaunchBehavior fromPreferences(const AppPreferences& preferences,
                                          bool systemTrayAvailable = true);
};

} // namespace velmora
