/*
 * Decides from three flags and keeps no state, so a visible settings or onboarding window alone
 * stops the main window from opening.
 */
#include "AppReopenPolicy.h"

namespace velmora::AppReopenPolicy {

AppReopenAction action(bool hasVisibleMainWindow, bool hasVisibleSettingsWindow,
                       bool hasVisibleOnboardingWindow) {
    if (hasVisibleMainWindow || hasVisibleSettingsWindow || hasVisibleOnboardingWindow) {
        return AppReopenAction::keepCurrentWindows;
    }
    return AppReopenAction::showMainWindow;
}

} // namespace velmora::AppReopenPolicy
