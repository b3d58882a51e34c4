#pragma once

#include "VelmoraCore/FileTranscription/WatchFolderQueuedFile.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class FolderEntryMonitor;
class UserDefaultsStore;

// Watches one folder for new audio and video files and hands each admitted
// file, one at a time, to the transcription handler the application
// installs.
//
// The folder is read at start and whenever one of its entries is created,
// deleted or renamed; a scan that finds files still being written reads the
// folder again once the earliest of them has settled, and nothing else
// wakes the manager. The queue of waiting files and the list of finished
// ones are kept per folder in the settings store, so a restart resumes the
// queue and never hands over an unchanged finished file again. A file whose
// transcription fails goes to the back of the queue and is tried again
// after the retry delay; after a few failures in a row of the same version
// it waits until it changes or the program starts again.
//
// Log category "com.dantrel.WatchFolder". Main thread only.
class WatchFolderManager final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isWatching READ isWatching NOTIFY isWatchingChanged)
    Q_PROPERTY(int processedCount READ processedCount NOTIFY processedCountChanged)

public:
    // Transcribes the file; returns when done, throws when it failed. A stop
    // requested on the token means the manager no longer waits for it: the
    // handler should end soon, with CancellationError.
    using FileHandler =
        std::function<QCoro::Task<void>(std::filesystem::path file, std::stop_token stopToken)>;
    // The wall-clock time that file modification times are compared with.
    using WallClock = std::function<FileOperations::FileTime()>;

    static inline const QString openFailureMessage =
        QStringLiteral("Could not open folder for monitoring");
    static inline const QString noHandlerMessage =
        QStringLiteral("Watch folder is enabled, but no transcription handler is connected.");

    // Over the application's settings store; created on first use on the
    // main thread and never released.
    static WatchFolderManager& shared();

    WatchFolderManager(std::shared_ptr<UserDefaultsStore> defaults, ContinuousClock& clock,
                       WallClock now, std::shared_ptr<FileOperations> fileOperations,
                       QObject* parent = nullptr);
    // A hand-over still running is told to stop and changes nothing.
    ~WatchFolderManager() override;

    // The "WatchFolder" folder in the application's data folder, resolved
    // afresh on every call through the manager's file operations; not
    // created here.
    QString defaultWatchFolderPath() const;
    // The real time of day.
    static FileOperations::FileTime systemNow();

    bool isWatching() const { return isWatching_; }
    // Files transcribed since the last start.
    int processedCount() const { return processedCount_; }
    // The latest problem, for display.
    const std::optional<QString>& lastError() const { return lastError_; }
    void setLastError(std::optional<QString> error);
    // The resolved, standardised path of the watched folder.
    const std::optional<QString>& currentPath() const { return currentPath_; }
    // The queue of the watched folder; the first record is handed over next.
    const QList<WatchFolderQueuedFile>& pendingFiles() const { return pendingFiles_; }
    const QList<WatchFolderQueuedFile>& completedFiles() const { return completedFiles_; }

    // Takes effect at the next hand-over: installing one does not start the
    // queue by itself.
    void setOnFileDetected(FileHandler handler);

    // Stops, then watches the folder at path (blank: the default folder),
    // creating it when missing, and reads it once. When it cannot be
    // watched, lastError says so and the manager stays stopped.
    void startWatching(const QString& path);
    // Stops watching and any hand-over; the stored lists stay for the next
    // start. Always safe to call.
    void stopWatching();

Q_SIGNALS:
    void isWatchingChanged();
    void processedCountChanged();
    void lastErrorChanged();
    void currentPathChanged();

private:
    void scanForNewFiles();
    void scheduleRescan(std::optional<FileOperations::FileTime> settledTime,
                        FileOperations::FileTime now);
    void processNextQueuedFile();
    std::optional<WatchFolderQueuedFile> nextRetryableFile() const;
    QCoro::Task<void> handOver(WatchFolderQueuedFile file, FileHandler handler, quint64 generation,
                               std::stop_token stopToken);
    bool ownsHandOver(quint64 generation) const;
    void handOverSucceeded(const WatchFolderQueuedFile& file);
    void handOverFailed(const WatchFolderQueuedFile& file, const QString& description);
    void endHandOver();
    // Stops waiting for the running hand-over, if any; its end changes
    // nothing.
    void abandonHandOver();
    void scheduleRetry();
    void forgetFailuresOfUnqueuedFiles();
    void persistPendingFiles();
    void persistCompletedFiles();

    void setWatching(bool watching);
    void setProcessedCount(int count);
    void setCurrentPath(std::optional<QString> path);

    const std::shared_ptr<UserDefaultsStore> defaults_;
    ContinuousClock& clock_;
    const WallClock now_;
    const std::shared_ptr<FileOperations> fileOperations_;

    bool isWatching_ = false;
    int processedCount_ = 0;
    std::optional<QString> lastError_;
    std::optional<QString> currentPath_;
    std::unique_ptr<FolderEntryMonitor> folderMonitor_;
    QList<WatchFolderQueuedFile> pendingFiles_;
    QList<WatchFolderQueuedFile> completedFiles_;
    // Failures in a row of each version of a file, for this run.
    QHash<WatchFolderQueuedFile, int> consecutiveFailures_;
    bool isProcessingQueue_ = false;
    // Tells the running hand-over from earlier ones and from a stop.
    quint64 handOverGeneration_ = 0;
    std::stop_source handOverStop_;
    DelayedMainActorTask::Handle retryTask_;
    DelayedMainActorTask::Handle rescanTask_;
    FileHandler onFileDetected_;
};

} // namespace velmora
