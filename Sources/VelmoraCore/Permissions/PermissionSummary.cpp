/*
 * Derives the lists of missing permissions and the readiness answers from the stored statuses and
 * the distribution channel. The recommended permissions are judged through isReadyForPaste and
 * isReadyForGlobalHotkey, so one whose feature the channel does not support is not reported
 * missing. The microphone is required whatever the channel.
 */
#include "PermissionSummary.h"

#include "VelmoraCore/Permissions/PermissionNames.h"

namespace velmora {

QStringList PermissionSummary::missingRequiredPermissions() const {
    if (microphoneStatus == PermissionStatus::granted) {
        return {};
    }
    return {PermissionNames::microphone};
}

QStringList PermissionSummary::missingRecommendedPermissions(AppDistributionChannel channel) const {
    QStringList missing;
    // Paste Access goes in before Keyboard Access, the order PermissionExperienceCopy compares
    // against.
    if (!isReadyForPaste(channel)) {
        missing.append(PermissionNames::accessibility);
    }
    if (!isReadyForGlobalHotkey(channel)) {
        missing.append(PermissionNames::inputMonitoring);
    }
    return missing;
}

QStringList PermissionSummary::missingPermissions(AppDistributionChannel channel) const {
    return missingRequiredPermissions() + missingRecommendedPermissions(channel);
}

// Also true with the permission denied when the channel has no auto-paste, since nothing is then
// waiting for it.
bool PermissionSummary::isReadyForPaste(AppDistributionChannel channel) const {
    return accessibilityStatus == PermissionStatus::granted ||
           !supports(channel, AppDistributionCapability::autoPaste);
}

bool PermissionSummary::isReadyForGlobalHotkey(AppDistributionChannel channel) const {
    return inputMonitoringStatus == PermissionStatus::granted ||
           !supports(channel, AppDistributionCapability::globalHotkeyEventTap);
}

// True exactly when missingPermissions is empty for the same channel. The conditions are written
// out separately, so a new permission has to be added to both.
bool PermissionSummary::allPermissionsGranted(AppDistributionChannel channel) const {
    return microphoneStatus == PermissionStatus::granted && isReadyForPaste(channel) &&
           isReadyForGlobalHotkey(channel);
}

} // namespace velmora
