#include "WatchFolderManager.h"

#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/FileTranscription/FolderEntryMonitor.h"
#include "VelmoraCore/FileTranscription/WatchFolderAdmission.h"
#include "VelmoraCore/FileTranscription/WatchFolderPathResolver.h"
#include "VelmoraCore/FileTranscription/WatchFolderQueuePlanner.h"
#include "VelmoraCore/FileTranscription/WatchFolderStoredFiles.h"
#include "VelmoraCore/Preferences/ServiceInitialValues.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <exception>
#include <utility>

namespace velmora {

namespace {

namespace Initial = ServiceInitialValues::WatchFolderManager;

Q_LOGGING_CATEGORY(watchFolderLog, Initial::logCategory.data())

const QString pendingKey = Initial::pendingKey.toString();
const QString completedKey = Initial::completedKey.toString();

std::filesystem::path fileSystemPath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace

WatchFolderManager& WatchFolderManager::shared() {
    return RootInstance<WatchFolderManager>::installed("WatchFolderManager");
}

WatchFolderManager::WatchFolderManager(std::shared_ptr<UserDefaultsStore> defaults,
                                       ContinuousClock& clock, WallClock now,
                                       std::shared_ptr<FileOperations> fileOperations,
                                       QObject* parent)
    : QObject(parent)
    , defaults_(std::move(defaults))
    , clock_(clock)
    , now_(std::move(now))
    , fileOperations_(std::move(fileOperations)) {}

WatchFolderManager::~WatchFolderManager() {
    abandonHandOver();
}

QString WatchFolderManager::defaultWatchFolderPath() const {
    return QString::fromStdString(
        (VelmoraDataLocations::resolve(fileOperations_).velmoraDirectory / "WatchFolder").string());
}

FileOperations::FileTime WatchFolderManager::systemNow() {
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

void WatchFolderManager::setLastError(std::optional<QString> error) {
    if (lastError_ == error) {
        return;
    }
    lastError_ = std::move(error);
    Q_EMIT lastErrorChanged();
}

void WatchFolderManager::setOnFileDetected(FileHandler handler) {
    onFileDetected_ = std::move(handler);
}

void WatchFolderManager::startWatching(const QString& path) {
    stopWatching();
    const QString resolved = WatchFolderPathResolver::resolvedPath(path, defaultWatchFolderPath());
    const std::filesystem::path folder = fileSystemPath(resolved);
    try {
        fileOperations_->createDirectory(folder);
    } catch (const PlatformError& error) {
        qCCritical(watchFolderLog).noquote()
            << QStringLiteral("Failed to create watch folder: %1").arg(error.description());
    }
    std::error_code openError;
    folderMonitor_ = FolderEntryMonitor::open(
        folder, [this] { scanForNewFiles(); }, openError);
    if (!folderMonitor_) {
        setLastError(openFailureMessage);
        qCCritical(watchFolderLog).noquote()
            << QStringLiteral("Failed to open watch folder: %1").arg(resolved);
        return;
    }
    setCurrentPath(resolved);
    setWatching(true);
    pendingFiles_ = WatchFolderStoredFiles::load(*defaults_, pendingKey, resolved);
    completedFiles_ = WatchFolderStoredFiles::load(*defaults_, completedKey, resolved);
    setProcessedCount(0);
    setLastError(std::nullopt);
    scanForNewFiles();
    qCInfo(watchFolderLog).noquote() << QStringLiteral("Watch folder started: %1").arg(resolved);
}

void WatchFolderManager::stopWatching() {
    retryTask_.cancel();
    rescanTask_.cancel();
    abandonHandOver();
    folderMonitor_.reset();
    setCurrentPath(std::nullopt);
    pendingFiles_.clear();
    completedFiles_.clear();
    setWatching(false);
    qCInfo(watchFolderLog) << "Watch folder stopped";
}

void WatchFolderManager::scanForNewFiles() {
    if (!currentPath_) {
        return;
    }
    const std::optional<QList<FileOperations::DirectoryEntry>> entries =
        fileOperations_->contentsOfDirectory(fileSystemPath(*currentPath_));
    if (!entries) {
        return;
    }
    const FileOperations::FileTime now = now_();
    const WatchFolderAdmission admission = WatchFolderAdmission::admit(*entries, now);
    scheduleRescan(admission.nextSettledTime, now);

    const WatchFolderPrunedState pruned = WatchFolderQueuePlanner::pruneStoredState(
        pendingFiles_, completedFiles_, admission.candidatePaths());
    if (pruned.pending != pendingFiles_) {
        pendingFiles_ = pruned.pending;
        persistPendingFiles();
    }
    if (pruned.completed != completedFiles_) {
        completedFiles_ = pruned.completed;
        persistCompletedFiles();
    }
    forgetFailuresOfUnqueuedFiles();

    const QList<WatchFolderQueuedFile> queued = WatchFolderQueuePlanner::enqueueCandidates(
        admission.candidates, pendingFiles_, completedFiles_);
    if (!queued.isEmpty()) {
        pendingFiles_.append(queued);
        persistPendingFiles();
        for (const WatchFolderQueuedFile& file : queued) {
            qCInfo(watchFolderLog).noquote()
                << QStringLiteral("Watch folder: queued file: %1").arg(fileName(file.path));
        }
    }
    processNextQueuedFile();
}

void WatchFolderManager::scheduleRescan(std::optional<FileOperations::FileTime> settledTime,
                                        FileOperations::FileTime now) {
    if (!settledTime) {
        rescanTask_.cancel();
        return;
    }
    rescanTask_ =
        DelayedMainActorTask::schedule(clock_, *settledTime - now, [this] { scanForNewFiles(); });
}

void WatchFolderManager::processNextQueuedFile() {
    if (isProcessingQueue_) {
        return;
    }
    const std::optional<WatchFolderQueuedFile> next = nextRetryableFile();
    if (!next) {
        return;
    }
    if (!onFileDetected_) {
        setLastError(noHandlerMessage);
        return;
    }
    retryTask_.cancel();
    isProcessingQueue_ = true;
    handOverStop_ = std::stop_source();
    const quint64 generation = ++handOverGeneration_;
    // Handed over from the event loop, never inside the scan or the
    // success that led here.
    QMetaObject::invokeMethod(
        this,
        [this, file = *next, handler = onFileDetected_, generation] {
            if (ownsHandOver(generation)) {
                const QCoro::Task<> running =
                    handOver(file, handler, generation, handOverStop_.get_token());
            }
        },
        Qt::QueuedConnection);
}

std::optional<WatchFolderQueuedFile> WatchFolderManager::nextRetryableFile() const {
    const auto next =
        std::find_if(pendingFiles_.begin(), pendingFiles_.end(), [&](const auto& file) {
            return consecutiveFailures_.value(file) < Initial::consecutiveFailureLimit;
        });
    if (next == pendingFiles_.end()) {
        return std::nullopt;
    }
    return *next;
}

QCoro::Task<void> WatchFolderManager::handOver(WatchFolderQueuedFile file, FileHandler handler,
                                               quint64 generation, std::stop_token stopToken) {
    const QPointer<WatchFolderManager> self(this);
    const std::filesystem::path fileURL = fileSystemPath(file.path);
    std::optional<QString> failure;
    bool cancelled = false;
    try {
        QCoro::Task<void> handling = handler(fileURL, stopToken);
        co_await std::move(handling);
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    // A stop, a new start or the manager's end since: nothing here is ours
    // to change any more.
    if (!self || !ownsHandOver(generation)) {
        co_return;
    }
    if (cancelled) {
        endHandOver();
    } else if (failure) {
        handOverFailed(file, *failure);
    } else {
        handOverSucceeded(file);
    }
}

bool WatchFolderManager::ownsHandOver(quint64 generation) const {
    return isProcessingQueue_ && generation == handOverGeneration_;
}

void WatchFolderManager::handOverSucceeded(const WatchFolderQueuedFile& file) {
    const WatchFolderPrunedState state =
        WatchFolderQueuePlanner::completeProcessing(file, pendingFiles_, completedFiles_);
    pendingFiles_ = state.pending;
    completedFiles_ = state.completed;
    persistPendingFiles();
    persistCompletedFiles();
    consecutiveFailures_.remove(file);
    setProcessedCount(processedCount_ + 1);
    setLastError(std::nullopt);
    endHandOver();
    processNextQueuedFile();
}

void WatchFolderManager::handOverFailed(const WatchFolderQueuedFile& file,
                                        const QString& description) {
    setLastError(
        QStringLiteral("Failed to transcribe %1: %2").arg(fileName(file.path), description));
    pendingFiles_ = WatchFolderQueuePlanner::requeueFailedFile(file, pendingFiles_);
    persistPendingFiles();
    endHandOver();
    const int failures = ++consecutiveFailures_[file];
    if (failures >= Initial::consecutiveFailureLimit) {
        qCWarning(watchFolderLog).noquote()
            << QStringLiteral("Watch folder: not retrying %1 after %2 failures in a row")
                   .arg(fileName(file.path))
                   .arg(failures);
    }
    if (nextRetryableFile()) {
        scheduleRetry();
    }
}

void WatchFolderManager::endHandOver() {
    isProcessingQueue_ = false;
}

void WatchFolderManager::abandonHandOver() {
    // Disowned before the stop is requested: a handler that ends at once,
    // inside request_stop(), then finds nothing of its own to change.
    ++handOverGeneration_;
    isProcessingQueue_ = false;
    const std::stop_source stopping = std::exchange(handOverStop_, std::stop_source());
    stopping.request_stop();
}

void WatchFolderManager::scheduleRetry() {
    retryTask_ = DelayedMainActorTask::schedule(clock_, Initial::retryDelay,
                                                [this] { processNextQueuedFile(); });
}

void WatchFolderManager::forgetFailuresOfUnqueuedFiles() {
    if (consecutiveFailures_.isEmpty()) {
        return;
    }
    const QSet<WatchFolderQueuedFile> queued(pendingFiles_.begin(), pendingFiles_.end());
    consecutiveFailures_.removeIf([&](QHash<WatchFolderQueuedFile, int>::iterator entry) {
        return !queued.contains(entry.key());
    });
}

void WatchFolderManager::persistPendingFiles() {
    if (currentPath_) {
        WatchFolderStoredFiles::persist(*defaults_, pendingKey, *currentPath_, pendingFiles_);
    }
}

void WatchFolderManager::persistCompletedFiles() {
    if (currentPath_) {
        WatchFolderStoredFiles::persist(*defaults_, completedKey, *currentPath_, completedFiles_);
    }
}

void WatchFolderManager::setWatching(bool watching) {
    if (isWatching_ == watching) {
        return;
    }
    isWatching_ = watching;
    Q_EMIT isWatchingChanged();
}

void WatchFolderManager::setProcessedCount(int count) {
    if (processedCount_ == count) {
        return;
    }
    processedCount_ = count;
    Q_EMIT processedCountChanged();
}

void WatchFolderManager::setCurrentPath(std::optional<QString> path) {
    if (currentPath_ == path) {
        return;
    }
    currentPath_ = std::move(path);
    Q_EMIT currentPathChanged();
}

} // namespace velmora
