/*
 * Runs update checks as a chain of steps: beginCheck marks the updater busy, runCheck fetches and
 * parses the feed, offer asks the user, and runDownload saves and verifies the archive. busy_
 * spans the whole chain, and its ends go through finishCheck, which clears the flag and emits
 * checkFinished. The two coroutines are static and hold the updater through a QPointer, because it
 * can be destroyed while they wait. Automatic checks are one-shot timers, set anew from the stored
 * time of the last check.
 */
#include "DantrelUpdater.h"

#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/GivenService.h"
#include "VelmoraCore/Updates/UpdateBundle.h"
#include "VelmoraCore/Updates/UpdateConfiguration.h"
#include "VelmoraCore/Updates/UpdateFeed.h"
#include "VelmoraCore/Updates/UpdateFeedClient.h"
#include "VelmoraCore/Updates/UpdateSignature.h"
#include "VelmoraCore/Updates/UpdaterError.h"
#include "VelmoraCore/Updates/UpdaterUserDriver.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>
#include <stdexcept>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(updaterLog, "com.dantrel.Updater")

ContinuousClock& requiredUpdaterClock(ContinuousClock* clock) {
    // Checked in a function because clock_ is a reference bound in the initializer list, before
    // the constructor body could test the pointer.
    if (clock == nullptr) {
        throw std::invalid_argument("DantrelUpdater needs a clock");
    }
    return *clock;
}

} // namespace

DantrelUpdater::Configuration DantrelUpdater::configuration(const UpdateBundle& bundle) {
    // A missing feed address or key becomes an empty string here, not an error; the key is first
    // decoded when a check runs.
    return Configuration{
        .feedURL = QUrl(
            UpdateConfiguration::trimmedText(bundle, UpdateBundle::feedURLKey).value_or(QString())),
        .publicKey = UpdateConfiguration::trimmedText(bundle, UpdateBundle::publicEDKeyKey)
                         .value_or(QString()),
        .runningVersion = bundle.version(),
        .cacheFolder = standardCacheFolder(),
        .caCertificates = std::nullopt,
    };
}

QString DantrelUpdater::standardCacheFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/com.dantrel.direct/Updates");
}

DantrelUpdater::DantrelUpdater(Configuration configuration, Environment environment,
                               QObject* parent)
    : QObject(parent)
    , configuration_(std::move(configuration))
    , environment_(std::move(environment))
    , clock_(requiredUpdaterClock(environment_.clock)) {
    environment_.defaults =
        givenHandle(std::move(environment_.defaults), "DantrelUpdater", "settings store");
    if (!environment_.now) {
        environment_.now = [] {
            return QDateTime::currentDateTimeUtc();
        };
    }
}

DantrelUpdater::~DantrelUpdater() = default;

// Until this has run, started_ keeps scheduleAutomaticCheck from setting a timer, so changing the
// setting earlier only stores it.
void DantrelUpdater::startUpdater() {
    started_ = true;
    scheduleAutomaticCheck();
}

bool DantrelUpdater::automaticallyChecksForUpdates() const {
    // On until the user turns it off.
    return !environment_.defaults->object(automaticallyChecksKey).isValid() ||
           environment_.defaults->boolean(automaticallyChecksKey);
}

void DantrelUpdater::setAutomaticallyChecksForUpdates(bool value) {
    // Stored first, since scheduleAutomaticCheck reads the setting back to decide whether to set a
    // timer or leave it cancelled.
    environment_.defaults->setBoolean(automaticallyChecksKey, value);
    scheduleAutomaticCheck();
}

void DantrelUpdater::checkForUpdates(QObject* /*sender*/) {
    beginCheck(Trigger::user);
}

void DantrelUpdater::scheduleAutomaticCheck() {
    // The old timer goes first, so repeated calls leave at most one pending check, and none when
    // the setting is off.
    automaticCheck_.cancel();
    nextCheck_.reset();
    if (!started_ || !automaticallyChecksForUpdates()) {
        return;
    }
    // Counted from the last check of any kind; never checked, at once.
    std::chrono::milliseconds delay{0};
    if (const std::optional<double> last = environment_.defaults->storedNumber(lastCheckTimeKey)) {
        const auto lastCheck =
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(*last * 1000.0), Qt::UTC);
        // Last checked 5 hours ago, the next check is due in 19 hours; 30 hours ago, the clamp
        // makes it 24 and the delay zero.
        const std::chrono::milliseconds elapsed(lastCheck.msecsTo(environment_.now()));
        // A clock set back counts as a check just made.
        delay = checkInterval - std::clamp(elapsed, std::chrono::milliseconds{0},
                                           std::chrono::milliseconds{checkInterval});
    }
    nextCheck_ = clock_.deadlineAfter(delay);
    const QPointer self(this);
    automaticCheck_ = DelayedMainActorTask::schedule(clock_, delay, [self] {
        if (self) {
            self->beginCheck(Trigger::scheduled);
        }
    });
}

void DantrelUpdater::beginCheck(Trigger trigger) {
    if (busy_) {
        // The check under way answers this one too; a scheduled one waits
        // for the next interval.
        if (trigger == Trigger::scheduled) {
            scheduleAutomaticCheck();
        }
        return;
    }
    busy_ = true;
    // Written before the check runs, so a failed check counts as well, and before the rescheduling
    // below, which computes its delay from this value.
    environment_.defaults->setNumber(
        lastCheckTimeKey, static_cast<double>(environment_.now().toMSecsSinceEpoch()) / 1000.0);
    scheduleAutomaticCheck();
    // The handle is dropped at once; a QCoro task starts when called and runs on without it, so
    // the outcome is reported through finishCheck.
    const QCoro::Task<> running = runCheck(QPointer(this), trigger);
}

void DantrelUpdater::finishCheck() {
    // Cleared before the signal, so a slot connected directly to checkFinished can start another
    // check.
    busy_ = false;
    Q_EMIT checkFinished();
}

void DantrelUpdater::report(Trigger trigger, const QString& message) {
    if (trigger == Trigger::user && environment_.userDriver) {
        environment_.userDriver->showUpdaterError(message);
    } else {
        qCWarning(updaterLog).noquote() << "Update check failed:" << message;
    }
}

QCoro::Task<> DantrelUpdater::runCheck(QPointer<DantrelUpdater> self, Trigger trigger) {
    // Copied before the first co_await, as the updater and its members may be gone when the
    // coroutine resumes.
    const Configuration configuration = self->configuration_;
    std::optional<UpdateRelease> newest;
    std::optional<QString> failure;
    try {
        // Tested before the fetch, so a key that cannot be decoded fails the check without any
        // network request.
        if (!UpdateSignature::decodePublicKey(configuration.publicKey)) {
            throw UpdaterError(UpdaterError::Code::invalidPublicKey);
        }
        const UpdateFeedClient client(configuration.caCertificates);
        const QUrl feedURL = configuration.feedURL;
        QCoro::Task<QByteArray> fetching = client.fetchFeed(feedURL);
        const QByteArray data = co_await std::move(fetching);
        newest = UpdateFeed::parse(data).newestRelease(configuration.runningVersion);
    } catch (const UpdaterError& error) {
        failure = error.message();
    }
    // The wait above may have outlived the updater; from here on self is used, so this test has to
    // come first.
    if (!self) {
        co_return;
    }
    if (failure) {
        self->report(trigger, *failure);
        self->finishCheck();
        co_return;
    }
    if (!newest) {
        qCInfo(updaterLog) << "No update newer than" << configuration.runningVersion;
        if (trigger == Trigger::user && self->environment_.userDriver) {
            self->environment_.userDriver->showUpToDate(configuration.runningVersion);
        }
        self->finishCheck();
        co_return;
    }
    // No finishCheck here: the updater stays busy while the user decides and during the download.
    self->offer(trigger, *newest);
}

void DantrelUpdater::offer(Trigger /*trigger*/, const UpdateRelease& release) {
    if (!environment_.userDriver) {
        finishCheck();
        return;
    }
    const QPointer self(this);
    // The driver has to call back for the check to end: declining finishes it at once, accepting
    // leaves that to runDownload.
    environment_.userDriver->showUpdateFound(
        release, configuration_.runningVersion, [self, release](bool download) {
            if (!self) {
                return;
            }
            if (!download) {
                self->finishCheck();
                return;
            }
            const QCoro::Task<> running = runDownload(self, release);
        });
}

QCoro::Task<> DantrelUpdater::runDownload(QPointer<DantrelUpdater> self, UpdateRelease release) {
    const Configuration configuration = self->configuration_;
    const QString folder = configuration.cacheFolder;
    const QString target = folder + QLatin1Char('/') + archiveFileName(release);
    // An archive "app.zip" is fetched as ".app.zip.download" in the same folder, so the final step
    // is a rename and the unverified file does not carry the final name.
    const QString partial =
        folder + QStringLiteral("/.") + archiveFileName(release) + QStringLiteral(".download");
    std::optional<QString> failure;
    try {
        if (!QDir().mkpath(folder)) {
            throw UpdaterError(UpdaterError::Code::cannotSave);
        }
        const UpdateFeedClient client(configuration.caCertificates);
        const QUrl url = release.url;
        QCoro::Task<void> downloading = client.download(url, release.length, partial);
        co_await std::move(downloading);
        const std::optional<QByteArray> key =
            UpdateSignature::decodePublicKey(configuration.publicKey);
        // The signature covers the complete file, so it is checked after the download ends and
        // before the rename gives the file its final name.
        if (!key || !UpdateSignature::verifyFile(partial, release.signature, *key)) {
            QFile::remove(partial);
            throw UpdaterError(UpdaterError::Code::archiveSignature);
        }
        // QFile::rename does not overwrite, so an archive left by an earlier download of the same
        // name would make it fail.
        QFile::remove(target);
        if (!QFile::rename(partial, target)) {
            QFile::remove(partial);
            throw UpdaterError(UpdaterError::Code::cannotSave);
        }
    } catch (const UpdaterError& error) {
        failure = error.message();
    }
    if (!self) {
        co_return;
    }
    // The user asked for this download, whatever started the check.
    if (failure) {
        self->report(Trigger::user, *failure);
    } else if (self->environment_.userDriver) {
        qCInfo(updaterLog) << "Verified update" << release.version;
        self->environment_.userDriver->showDownloadedUpdate(release, target);
    }
    self->finishCheck();
}

QString DantrelUpdater::archiveFileName(const UpdateRelease& release) {
    // The name comes from the feed's address. An address ending in "/" gives an empty name, and
    // one starting with a dot could be ".." or a hidden file; for version 1.4.0 these become
    // "Dantrel-1.4.0.archive".
    const QString name = release.url.fileName(QUrl::FullyDecoded);
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\'))) {
        return QStringLiteral("Dantrel-%1.archive").arg(release.version);
    }
    return name;
}

} // namespace velmora
