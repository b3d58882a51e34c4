/*
 * Picks the paths of the running and the preferred program copy to show, passing both through
 * standardizedPath so that they are compared in the same form.
 */
#include "PermissionBundleRevealPolicy.h"

#include "VelmoraCore/AppProfile/AppInstallContext.h"

namespace velmora::PermissionBundleRevealPolicy {

QString activeBundlePathToReveal(const QString& runningBundlePath) {
    return AppInstallContext::standardizedPath(runningBundlePath);
}

std::optional<QString> alternateStableBundlePath(const QString& runningBundlePath,
                                                 const QString& preferredBundlePath,
                                                 bool preferredBundleExists) {
    // Existence is the caller's finding, tested before any path is worked out.
    if (!preferredBundleExists) {
        return std::nullopt;
    }
    const QString preferred = AppInstallContext::standardizedPath(preferredBundlePath);
    // Equal paths mean the preferred copy is the running one, which activeBundlePathToReveal
    // already covers.
    if (AppInstallContext::standardizedPath(runningBundlePath) == preferred) {
        return std::nullopt;
    }
    return preferred;
}

} // namespace velmora::PermissionBundleRevealPolicy
