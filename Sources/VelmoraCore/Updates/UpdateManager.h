#pragma once

#include "VelmoraCore/Updates/UpdateBundle.h"
#include "VelmoraCore/Updates/UpdateConfiguration.h"
#include "VelmoraCore/Updates/UpdaterController.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class ContinuousClock;
class UpdaterUserDriver;
class UserDefaultsStore;

// The application's hold on its updater: checks that the bundle carries a
// usable update configuration, creates the updater controller (at most
// once) only when it does, publishes whether a check is possible with the
// reason when not, forwards the automatic-check setting and runs the checks
// the user asks for. An unusable configuration is no error: checking stays
// off and the reason waits in configurationWarning(). Main thread only.
class UpdateManager final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(QDateTime lastCheckDate READ lastCheckDateValue NOTIFY lastCheckDateChanged)
    Q_PROPERTY(QString configurationWarning READ configurationWarningValue NOTIFY
                   configurationWarningChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                   setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)

public:
    // Makes the started updater for a usable bundle.
    using ControllerFactory =
        std::function<std::unique_ptr<UpdaterController>(const UpdateBundle&)>;

    struct Environment {
        // The running program's bundle (UpdateBundle::main when empty).
        std::function<UpdateBundle()> mainBundle;
        // The program's own updater, speaking through the user driver, when
        // empty.
        ControllerFactory makeController;
        std::function<QDateTime()> now;
    };

    static UpdateManager& shared();

    // The program's own updater waits on clock for its automatic checks and
    // keeps its settings in defaults.
    UpdateManager(ContinuousClock& clock, std::shared_ptr<UserDefaultsStore> defaults,
                  Environment environment = {}, QObject* parent = nullptr);
    ~UpdateManager() override;

    static UpdateConfiguration configuration(const UpdateBundle& bundle);

    void initialize(const UpdateBundle& bundle);
    // Records the time; initialises with the main bundle first while there
    // is no controller; then, when possible, asks the updater to check.
    void checkForUpdates(QObject* sender = nullptr);

    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    const std::optional<QDateTime>& lastCheckDate() const { return lastCheckDate_; }
    const std::optional<QString>& configurationWarning() const { return configurationWarning_; }
    bool automaticallyChecksForUpdates() const { return automaticallyChecksForUpdates_; }
    void setAutomaticallyChecksForUpdates(bool value);

    bool hasUpdaterController() const { return updaterController_ != nullptr; }
    UpdaterController* updaterController() const { return updaterController_.get(); }

    // Where the program's own updater shows what it finds; set by the
    // application before the first controller is made.
    void setUserDriver(std::shared_ptr<UpdaterUserDriver> driver);

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    void lastCheckDateChanged();
    void configurationWarningChanged();
    void automaticallyChecksForUpdatesChanged(bool value);

private:
    QDateTime lastCheckDateValue() const { return lastCheckDate_.value_or(QDateTime()); }
    QString configurationWarningValue() const { return configurationWarning_.value_or(QString()); }
    void setCanCheckForUpdates(bool value);
    void setConfigurationWarning(std::optional<QString> warning);
    std::unique_ptr<UpdaterController> makeStandardController(const UpdateBundle& bundle) const;

    ContinuousClock& clock_;
    const std::shared_ptr<UserDefaultsStore> defaults_;
    Environment environment_;
    std::shared_ptr<UpdaterUserDriver> userDriver_;
    bool canCheckForUpdates_ = false;
    std::optional<QDateTime> lastCheckDate_;
    std::optional<QString> configurationWarning_;
    bool automaticallyChecksForUpdates_ = true;
    std::unique_ptr<UpdaterController> updaterController_;
};

} // namespace velmora
