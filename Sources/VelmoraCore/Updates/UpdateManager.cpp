/*
 * Holds the updater's state for the interface and creates the controller on demand. initialize()
 * checks a bundle, publishes the outcome and makes the controller through the environment's
 * factory or makeStandardController(); checkForUpdates() calls it while no controller exists.
 * Changed values are stored before their signal is emitted, so a slot reads the new state. The
 * clock is kept by reference and must outlive the manager.
 */
#include "UpdateManager.h"

#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Updates/DantrelUpdater.h"
#include "VelmoraCore/Updates/UpdaterUserDriver.h"

#include <QCoreApplication>

namespace velmora {

UpdateManager& UpdateManager::shared() {
    return RootInstance<UpdateManager>::installed("UpdateManager");
}

UpdateManager::UpdateManager(ContinuousClock& clock, std::shared_ptr<UserDefaultsStore> defaults,
                             Environment environment, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , defaults_(std::move(defaults))
    , environment_(std::move(environment)) {
    // Empty functions are filled in once here, so later calls need no test; makeController may
    // stay empty, and initialize() then picks the standard updater.
    if (!environment_.mainBundle) {
        environment_.mainBundle = [] {
            return UpdateBundle::main();
        };
    }
    if (!environment_.now) {
        environment_.now = [] {
            return QDateTime::currentDateTimeUtc();
        };
    }
}

UpdateManager::~UpdateManager() = default;

UpdateConfiguration UpdateManager::configuration(const UpdateBundle& bundle) {
    return UpdateConfiguration::check(bundle);
}

void UpdateManager::initialize(const UpdateBundle& bundle) {
    const UpdateConfiguration checked = configuration(bundle);
    // Published before canCheckForUpdates, so a slot on that change already finds the reason.
    setConfigurationWarning(checked.warning);
    if (!checked.isUsable) {
        // A controller made by an earlier call stays.
        setCanCheckForUpdates(false);
        return;
    }
    if (!updaterController_) {
        updaterController_ = environment_.makeController ? environment_.makeController(bundle)
                                                         : makeStandardController(bundle);
    }
    // A factory that returns null leaves checking off without a warning, and the next
    // checkForUpdates() tries again.
    setCanCheckForUpdates(updaterController_ != nullptr);
    if (updaterController_) {
        const bool automatic = updaterController_->automaticallyChecksForUpdates();
        if (automatic != automaticallyChecksForUpdates_) {
            // Written straight to the field: the setter would send the controller its own value
            // back.
            automaticallyChecksForUpdates_ = automatic;
            Q_EMIT automaticallyChecksForUpdatesChanged(automatic);
        }
    }
}

void UpdateManager::checkForUpdates(QObject* sender) {
    // Recorded even when no check can follow, so the date tells of the request, not of a finished
    // check.
    lastCheckDate_ = environment_.now();
    Q_EMIT lastCheckDateChanged();
    if (!updaterController_) {
        initialize(environment_.mainBundle());
    }
    // Both are needed: after an unusable bundle an older controller can remain while checking is
    // off.
    if (canCheckForUpdates_ && updaterController_) {
        updaterController_->checkForUpdates(sender);
    }
}

void UpdateManager::setAutomaticallyChecksForUpdates(bool value) {
    if (value == automaticallyChecksForUpdates_) {
        return;
    }
    automaticallyChecksForUpdates_ = value;
    if (updaterController_) {
        updaterController_->setAutomaticallyChecksForUpdates(value);
    }
    Q_EMIT automaticallyChecksForUpdatesChanged(value);
}

void UpdateManager::setUserDriver(std::shared_ptr<UpdaterUserDriver> driver) {
    // Kept for makeStandardController(); an updater already made is not told of a new driver.
    userDriver_ = std::move(driver);
}

void UpdateManager::setCanCheckForUpdates(bool value) {
    if (value != canCheckForUpdates_) {
        canCheckForUpdates_ = value;
        Q_EMIT canCheckForUpdatesChanged(value);
    }
}

void UpdateManager::setConfigurationWarning(std::optional<QString> warning) {
    if (warning != configurationWarning_) {
        configurationWarning_ = std::move(warning);
        Q_EMIT configurationWarningChanged();
    }
}

std::unique_ptr<UpdaterController>
UpdateManager::makeStandardController(const UpdateBundle& bundle) const {
    auto updater =
        std::make_unique<DantrelUpdater>(DantrelUpdater::configuration(bundle),
                                         DantrelUpdater::Environment{.defaults = defaults_,
                                                                     .clock = &clock_,
                                                                     .now = environment_.now,
                                                                     .userDriver = userDriver_});
    // Started before it is handed over, so initialize() reads the automatic setting after the
    // start.
    updater->startUpdater();
    return updater;
}

} // namespace velmora
