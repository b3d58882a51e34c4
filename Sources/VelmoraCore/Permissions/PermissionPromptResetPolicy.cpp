/*
 * Works out which prompt flags to forget from its four arguments alone; removing the keys from the
 * settings is left to the caller.
 */
#include "PermissionPromptResetPolicy.h"

#include "VelmoraCore/Permissions/PermissionPromptKeys.h"

namespace velmora::PermissionPromptResetPolicy {

QStringList keysRequiringReset(bool accessibilityGranted, bool inputMonitoringGranted,
                               bool screenRecordingGranted, bool shouldWarnAboutPermissionResets) {
    // Without the warning the list is empty even when all three permissions are missing, so
    // remembered prompts stay remembered.
    if (!shouldWarnAboutPermissionResets) {
        return {};
    }
    // With only Accessibility granted, the result holds the Input Monitoring key and then the
    // Screen Recording key.
    QStringList keys;
    if (!accessibilityGranted) {
        keys.append(PermissionPromptKeys::requestedAccessibilityPermission);
    }
    if (!inputMonitoringGranted) {
        keys.append(PermissionPromptKeys::requestedInputMonitoringPermission);
    }
    if (!screenRecordingGranted) {
        keys.append(PermissionPromptKeys::requestedScreenRecordingPermission);
    }
    return keys;
}

} // namespace velmora::PermissionPromptResetPolicy
