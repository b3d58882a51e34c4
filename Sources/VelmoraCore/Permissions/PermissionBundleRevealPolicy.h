#pragma once

#include <QString>

#include <optional>

// Which copies of the program the permissions page offers to show in the
// file manager.
namespace velmora::PermissionBundleRevealPolicy {

// The running copy, standardised.
QString activeBundlePathToReveal(const QString& runningBundlePath);

// The preferred (installed) copy, standardised, when it exists and is not
// the running copy.
std::optional<QString> alternateStableBundlePath(const QString& runningBundlePath,
                                                 const QString& preferredBundlePath,
                                                 bool preferredBundleExists);

} // namespace velmora::PermissionBundleRevealPolicy
