#pragma once

#include "VelmoraCore/Updates/UpdateRelease.h"

#include <QString>

#include <functional>

namespace velmora {

// What the updater shows the user. Every call returns at once; an answer
// comes back through its callback, on the main thread.
class UpdaterUserDriver {
public:
    virtual ~UpdaterUserDriver() = default;

    // A newer release than the running version; `reply(true)` downloads it.
    virtual void showUpdateFound(const UpdateRelease& release, const QString& runningVersion,
                                 std::function<void(bool download)> reply) = 0;
    // A check the user asked for found nothing newer.
    virtual void showUpToDate(const QString& runningVersion) = 0;
    // A check or download the user asked for failed.
    virtual void showUpdaterError(const QString& message) = 0;
    // The release's archive was downloaded and verified at `archivePath`.
    // Nothing installs it: that belongs to the package manager.
    virtual void showDownloadedUpdate(const UpdateRelease& release, const QString& archivePath) = 0;
};

} // namespace velmora
