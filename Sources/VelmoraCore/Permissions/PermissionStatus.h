#pragma once

#include <QString>

#include <array>

namespace velmora {

// Where the program stands with one privacy permission. Only the microphone
// can be restricted; the other permissions take one of the first three.
enum class PermissionStatus {
    granted,
    denied,
    notDetermined,
    restricted,
};

inline constexpr std::array allPermissionStatuses{
    PermissionStatus::granted,
    PermissionStatus::denied,
    PermissionStatus::notDetermined,
    PermissionStatus::restricted,
};

// The case's name, as log messages write a status.
QString caseName(PermissionStatus status);

} // namespace velmora
