/*
 * Checks onboarding's services up front and returns a copy with a paste status source filled in,
 * leaving the original as it was.
 */
#include "OnboardingEnvironment.h"

#include "Velmora/Views/Environment/ViewServices.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/System/Notifications/NotificationCenter.h"

#include <stdexcept>

namespace velmora {

OnboardingEnvironment OnboardingEnvironment::resolved() const {
    OnboardingEnvironment filled = *this;
    requiredService(filled.permissions, "permissions");
    requiredService(filled.accountManager, "accountManager");
    requiredService(filled.modeManager, "modeManager");
    requiredService(filled.diagnosticsStore, "diagnosticsStore");
    requiredService(filled.apiKeyManager, "apiKeyManager");
    requiredService(filled.clock, "clock");
    requiredSetting(filled.reduceMotion, "reduceMotion");
    requiredService(filled.notifications, "notifications");
    // A function cannot be checked as a pointer is, so an empty one is rejected here.
    if (!filled.listInputDevices) {
        throw std::logic_error("The view was built without its listInputDevices");
    }
    // The permissions pointer and the Wayland flag are captured by value, so the function does not
    // depend on the local copy. The permissions manager must outlive it.
    if (!filled.pasteIntoOtherApps) {
        // XTest is the X display's one road, granted where the display has it.
        filled.pasteIntoOtherApps = [permissions = filled.permissions,
                                     wayland = filled.waylandSession] {
            // Asked on each call, so access granted later is seen without resolving again.
            const bool xtest = permissions->accessibilityStatus() == PermissionStatus::granted;
            return PasteIntoOtherApps::Status{
                .road = xtest ? std::optional(KeystrokeRoadKind::x11Keystrokes) : std::nullopt,
                .waylandSession = wayland,
            };
        };
    }
    return filled;
}

} // namespace velmora
