/*
 * Translates the system's microphone answer into the status type shared with the other
 * permissions.
 */
#include "MicrophoneAuthorization.h"

namespace velmora {

PermissionStatus permissionStatus(MicrophoneAuthorization authorization) {
    switch (authorization) {
    case MicrophoneAuthorization::authorized:
        return PermissionStatus::granted;
    case MicrophoneAuthorization::denied:
        return PermissionStatus::denied;
    case MicrophoneAuthorization::restricted:
        return PermissionStatus::restricted;
    case MicrophoneAuthorization::noSoundServer:
        return PermissionStatus::soundServerMissing;
    case MicrophoneAuthorization::notDetermined:
        return PermissionStatus::notDetermined;
    }
    // Only a value outside the enum gets here. Leaving out a default label lets the compiler warn
    // about an enumerator without a case.
    return PermissionStatus::notDetermined;
}

} // namespace velmora
