#pragma once

#include "VelmoraCore/Permissions/PermissionStatus.h"

#include <QStringList>

namespace velmora {

// The permissions live meeting capture needs: the microphone, and Screen
// Recording for the audio other applications play.
struct MeetingPermissionSummary {
    PermissionStatus microphoneStatus = PermissionStatus::notDetermined;
    PermissionStatus screenRecordingStatus = PermissionStatus::notDetermined;

    bool operator==(const MeetingPermissionSummary&) const = default;

    // "Microphone" unless it is granted, then "System Audio" (the sound
    // server's monitor source) unless it is granted.
    QStringList missingLiveCapturePermissions() const;
    bool isReadyForLiveCapture() const;
};

} // namespace velmora
