/*
 * Lists the permissions that still block live meeting capture; readiness is defined as that list
 * being empty, so the two answers cannot disagree.
 */
#include "MeetingPermissionSummary.h"

#include "VelmoraCore/Permissions/PermissionNames.h"

namespace velmora {

QStringList MeetingPermissionSummary::missingLiveCapturePermissions() const {
    QStringList missing;
    // Anything but granted counts as missing, so soundServerMissing lists the microphone too.
    if (microphoneStatus != PermissionStatus::granted) {
        missing.append(PermissionNames::microphone);
    }
    if (screenRecordingStatus != PermissionStatus::granted) {
        missing.append(PermissionNames::screenRecording);
    }
    return missing;
}

bool MeetingPermissionSummary::isReadyForLiveCapture() const {
    return missingLiveCapturePermissions().isEmpty();
}

} // namespace velmora
