#pragma once

#include "VelmoraCore/Permissions/PermissionStatus.h"

namespace velmora {

// The system's answer about microphone access.
enum class MicrophoneAuthorization {
    notDetermined,
    restricted,
    denied,
    authorized,
};

// authorized is granted, the others keep their name; a value outside the
// four reads not determined.
PermissionStatus permissionStatus(MicrophoneAuthorization authorization);

} // namespace velmora
