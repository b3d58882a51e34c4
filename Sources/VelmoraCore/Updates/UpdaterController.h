#pragma once

class QObject;

namespace velmora {

// The updater that UpdateManager drives: a check the user asked for, and
// the updater's own setting for checking on its schedule.
class UpdaterController {
public:
    virtual ~UpdaterController() = default;

    // A check the user asked for; the updater reports its outcome itself.
    virtual void checkForUpdates(QObject* sender) = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool value) = 0;
};

} // namespace velmora
