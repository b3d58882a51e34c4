/*
 * Maps each status to fixed text through a switch without a default, so the compiler can point out
 * a status added without a name.
 */
#include "PermissionStatus.h"

namespace velmora {

QString caseName(PermissionStatus status) {
    switch (status) {
    case PermissionStatus::granted:
        return QStringLiteral("granted");
    case PermissionStatus::denied:
        return QStringLiteral("denied");
    case PermissionStatus::notDetermined:
        return QStringLiteral("notDetermined");
    case PermissionStatus::restricted:
        return QStringLiteral("restricted");
    case PermissionStatus::soundServerMissing:
        return QStringLiteral("soundServerMissing");
    }
    // Passing a value outside the enum is undefined behaviour in a release build, unlike in
    // permissionStatus, which falls back to notDetermined.
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
