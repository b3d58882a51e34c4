#include "OnboardingEnvironment.h"

#include "Velmora/Views/Environment/ViewServices.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/System/Notifications/NotificationCenter.h"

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
    if (!filled.listInputDevices) {
        filled.listInputDevices = [] {
            return AudioCaptureManager::availableInputDevices();
        };
    }
    return filled;
}

} // namespace velmora
