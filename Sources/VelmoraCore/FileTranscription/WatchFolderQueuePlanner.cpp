#include "WatchFolderQueuePlanner.h"

#include "VelmoraCore/FileTranscription/WatchFolderPathResolver.h"

namespace velmora::WatchFolderQueuePlanner {

namespace {

QList<WatchFolderQueuedFile> keepingExisting(const QList<WatchFolderQueuedFile>& files,
                                             const QSet<QString>& paths) {
    QList<WatchFolderQueuedFile> kept;
    kept.reserve(files.size());
    for (const WatchFolderQueuedFile& file : files) {
        if (paths.contains(file.path)) {
            kept.append(file);
        }
    }
    return kept;
}

} // namespace

WatchFolderPrunedState pruneStoredState(const QList<WatchFolderQueuedFile>& pending,
                                        const QList<WatchFolderQueuedFile>& completed,
                                        const QSet<QString>& existingPaths) {
    QSet<QString> standardized;
    standardized.reserve(existingPaths.size());
    for (const QString& path : existingPaths) {
        standardized.insert(WatchFolderPathResolver::standardizedPath(path));
    }
    return {keepingExisting(pending, standardized), keepingExisting(completed, standardized)};
}

QList<WatchFolderQueuedFile> enqueueCandidates(const QList<WatchFolderQueuedFile>& candidates,
                                               const QList<WatchFolderQueuedFile>& pending,
                                               const QList<WatchFolderQueuedFile>& completed) {
    const QSet<WatchFolderQueuedFile> pendingSet(pending.begin(), pending.end());
    const QSet<WatchFolderQueuedFile> completedSet(completed.begin(), completed.end());
    QList<WatchFolderQueuedFile> kept;
    for (const WatchFolderQueuedFile& candidate : candidates) {
        if (!pendingSet.contains(candidate) && !completedSet.contains(candidate)) {
            kept.append(candidate);
        }
    }
    return kept;
}

WatchFolderPrunedState completeProcessing(const WatchFolderQueuedFile& processed,
                                          const QList<WatchFolderQueuedFile>& pending,
                                          const QList<WatchFolderQueuedFile>& completed) {
    WatchFolderPrunedState state{pending, completed};
    state.pending.removeAll(processed);
    if (!state.completed.contains(processed)) {
        state.completed.append(processed);
    }
    return state;
}

QList<WatchFolderQueuedFile> requeueFailedFile(const WatchFolderQueuedFile& failed,
                                               const QList<WatchFolderQueuedFile>& pending) {
    QList<WatchFolderQueuedFile> requeued = pending;
    const qsizetype index = requeued.indexOf(failed);
    if (index >= 0) {
        requeued.move(index, requeued.size() - 1);
    }
    return requeued;
}

} // namespace velmora::WatchFolderQueuePlanner
