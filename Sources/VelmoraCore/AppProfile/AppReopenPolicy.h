#pragma once

#include "VelmoraCore/AppProfile/AppReopenAction.h"

namespace velmora::AppReopenPolicy {

// Keeps the current windows when any of the main, settings or onboarding
// windows is visible; otherwise the main window opens.
AppReopenAction action(bool hasVisibleMainWindow, bool hasVisibleSettingsWindow,
                       bool hasVisibleOnboardingWindow);

} // namespace velmora::AppReopenPolicy
