#pragma once

#include "VelmoraCore/Permissions/PermissionStatus.h"

#include <QString>

namespace velmora {

// The system's answer about microphone access.
enum class MicrophoneAuthorization {
    notDetermined,
    restricted,
    denied,
    authorized,
    // No sound server answers, so nothing can be recorded; no permission is
    // missing.
    noSoundServer,
};

// What the user reads when a recording cannot start because no sound server
// answers.
inline const QString soundServerNotRunningMessage = QStringLiteral(
    "The sound server is not running (PulseAudio or PipeWire): start it, then try again");

// authorized is granted, noSoundServer is soundServerMissing, the others
// keep their name; a value outside the five reads not determined.
PermissionStatus permissionStatus(MicrophoneAuthorization authorization);

} // namespace velmora
