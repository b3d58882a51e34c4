#pragma once

#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Permissions/PermissionStatus.h"

#include <QStringList>

namespace velmora {

// The statuses of the permissions that dictation needs, and what is still
// missing. The microphone is required; Accessibility (direct paste) and Input
// Monitoring (the global hotkey) count only where the build's distribution
// channel offers the feature they unlock. Every rule takes the channel, the
// running build's by default.
struct PermissionSummary {
    PermissionStatus microphoneStatus = PermissionStatus::notDetermined;
    PermissionStatus accessibilityStatus = PermissionStatus::notDetermined;
    PermissionStatus inputMonitoringStatus = PermissionStatus::notDetermined;

    bool operator==(const PermissionSummary&) const = default;

    // ["Microphone"] unless the microphone is granted.
    QStringList missingRequiredPermissions() const;
    // "Paste Access", then "Keyboard Access", each when its feature is
    // offered and it is not granted.
    QStringList missingRecommendedPermissions(
        AppDistributionChannel channel = AppDistributionTarget::channel) const;
    // The required ones, then the recommended ones.
    QStringList
    missingPermissions(AppDistributionChannel channel = AppDistributionTarget::channel) const;

    bool isReadyForPaste(AppDistributionChannel channel = AppDistributionTarget::channel) const;
    bool
    isReadyForGlobalHotkey(AppDistributionChannel channel = AppDistributionTarget::channel) const;
    bool
    allPermissionsGranted(AppDistributionChannel channel = AppDistributionTarget::channel) const;
};

} // namespace velmora
