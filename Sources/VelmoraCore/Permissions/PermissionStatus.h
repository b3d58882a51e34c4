#pragma once

#include <QString>

#include <array>

namespace velmora {

// Where the program stands with one privacy permission. Only the microphone
// can be restricted or lack its sound server; the other permissions take one
// of the first three.
enum class PermissionStatus {
    granted,
    denied,
    notDetermined,
    restricted,
    // No sound server answers (none runs, or it froze): nothing can be
    // recorded, though no permission is missing and none would help.
    soundServerMissing,
};

inline constexpr std::array allPermissionStatuses{
    PermissionStatus::granted,
    PermissionStatus::denied,
    PermissionStatus::notDetermined,
    PermissionStatus::restricted,
    PermissionStatus::soundServerMissing,
};

// The case's name, as log messages write a status.
QString caseName(PermissionStatus status);

} // namespace velmora
