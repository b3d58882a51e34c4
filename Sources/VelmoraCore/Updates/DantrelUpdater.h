#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"
#include "VelmoraCore/Updates/UpdateRelease.h"
#include "VelmoraCore/Updates/UpdaterController.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class UpdateBundle;
class UpdaterUserDriver;
class UserDefaultsStore;

// The program's own updater. A check reads the signed-release feed over
// HTTPS and picks the newest release above the running version; on the
// user's word it downloads that release's archive into the cache folder,
// checks its length and its Ed25519 signature against the bundle's public
// key, and hands the verified archive's path to the user driver. A file
// that fails either check is deleted at once. Nothing downloaded is run or
// unpacked, and the installed program is never replaced.
//
// With its automatic setting on (the default), the updater checks once a
// day on its clock, counted from the last check; such a check speaks only
// when it finds a release and logs its failures. Main thread only.
class DantrelUpdater final : public QObject, public UpdaterController {
    Q_OBJECT

public:
    struct Configuration {
        QUrl feedURL;
        // The base64 Ed25519 key from the bundle; never from the feed.
        QString publicKey;
        QString runningVersion;
        QString cacheFolder;
        // Trusted instead of the system's authorities when set.
        std::optional<QList<QSslCertificate>> caCertificates;
    };

    struct Environment {
        // Where the automatic-check settings are kept; required.
        std::shared_ptr<UserDefaultsStore> defaults;
        // The automatic checks wait on it; required.
        ContinuousClock* clock = nullptr;
        std::function<QDateTime()> now;
        std::shared_ptr<UpdaterUserDriver> userDriver;
    };

    static constexpr QLatin1StringView automaticallyChecksKey{"DantrelUpdaterAutomaticallyChecks"};
    static constexpr QLatin1StringView lastCheckTimeKey{"DantrelUpdaterLastCheckTime"};
    static constexpr std::chrono::hours checkInterval{24};

    // The feed, key and version of a bundle, the standard cache folder.
    static Configuration configuration(const UpdateBundle& bundle);
    // $XDG_CACHE_HOME/com.dantrel.direct/Updates
    static QString standardCacheFolder();

    // Throws std::invalid_argument when the environment has no clock.
    DantrelUpdater(Configuration configuration, Environment environment, QObject* parent = nullptr);
    ~DantrelUpdater() override;

    // Starts the automatic schedule (when the setting is on).
    void startUpdater();

    void checkForUpdates(QObject* sender) override;
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool value) override;

    // True from the start of a check until its outcome has been shown (a
    // found release: until it was declined, or downloaded and verified).
    bool isBusy() const { return busy_; }
    // When the next automatic check is due on the clock; none when off.
    std::optional<ContinuousClock::Instant> nextAutomaticCheck() const { return nextCheck_; }
    const Configuration& updaterConfiguration() const { return configuration_; }

Q_SIGNALS:
    // A check has ended, whatever its outcome.
    void checkFinished();

private:
    enum class Trigger { user, scheduled };

    void beginCheck(Trigger trigger);
    void scheduleAutomaticCheck();
    void finishCheck();
    void report(Trigger trigger, const QString& message);
    void offer(Trigger trigger, const UpdateRelease& release);
    static QCoro::Task<> runCheck(QPointer<DantrelUpdater> self, Trigger trigger);
    static QCoro::Task<> runDownload(QPointer<DantrelUpdater> self, UpdateRelease release);
    static QString archiveFileName(const UpdateRelease& release);

    const Configuration configuration_;
    Environment environment_;
    ContinuousClock& clock_;
    DelayedMainActorTask::Handle automaticCheck_;
    std::optional<ContinuousClock::Instant> nextCheck_;
    bool started_ = false;
    bool busy_ = false;
};

} // namespace velmora
