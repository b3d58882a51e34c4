#include "OnboardingEnvironment.h"

#include "Velmora/Design/Motion/ReduceMotion.h"
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"
#include "VelmoraCore/System/Notifications/NotificationCenter.h"

namespace velmora {

OnboardingEnvironment OnboardingEnvironment::resolved() const {
    OnboardingEnvironment filled = *this;
    if (filled.permissions == nullptr) {
        filled.permissions = &PermissionsManager::shared();
    }
    if (filled.accountManager == nullptr) {
        filled.accountManager = &AccountManager::shared();
    }
    if (filled.modeManager == nullptr) {
        filled.modeManager = &ModeManager::shared();
    }
    if (filled.diagnosticsStore == nullptr) {
        filled.diagnosticsStore = &DiagnosticsStore::shared();
    }
    if (filled.apiKeyManager == nullptr) {
        filled.apiKeyManager = &APIKeyManager::shared();
    }
    if (filled.notifications == nullptr) {
        filled.notifications = &NotificationCenter::defaultCenter();
    }
    if (filled.clock == nullptr) {
        filled.clock = &ContinuousClock::shared();
    }
    if (!filled.reduceMotion) {
        filled.reduceMotion = ReduceMotion::shared();
    }
    if (!filled.listInputDevices) {
        filled.listInputDevices = [] {
            return AudioCaptureManager::availableInputDevices();
        };
    }
    return filled;
}

} // namespace velmora
